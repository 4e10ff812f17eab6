#pragma once

#include <memory>
#include <string>

#include "convert/CommandHost.h"
#include "convert/ExportOptions.h"
#include "convert/WorkingFolders.h"
#include "platform/system/ChildProcess.h"

namespace convert {

// The converter's file name, in the program folder.
inline constexpr const char* kConverterName = "sx.exe";

// The two ways in which the commands start the converter sx.exe.
enum class LaunchForm {
    // Run in the temporary folder, on bare file names: by its bare name "sx.exe" where that
    // folder is the program folder, else by its full path.
    Play,
    // The converter's full path, run in the current directory, on full paths.
    Convert,
};

// The converter's command line: -wave "<input>" -="<output>". Quotes in a name, and the
// backslashes before them, are escaped so that the converter receives exactly the names given
// (its arguments are -wave, input, and -= joined to output); other names appear as they are.
std::string ConverterParameters(const std::string& input, const std::string& output);
// The same with the export options' arguments before them, and their input option in place of
// -wave; the default options give the text above.
std::string ConverterParameters(const std::string& input, const std::string& output,
                                const ExportOptions& options);

// Starts sx.exe from folders.converter on input and output, named as form wants them, and
// returns the converter while it runs, for the caller to wait for. A converter that cannot be
// started (not executable, not a program) comes back not started, with the reason
// (ChildProcess::StartError). When no file sx.exe is there, shows "Can not find sx.exe"
// (caption "Error", exclamation icon) through host and returns nothing once the box is closed.
std::unique_ptr<platform::ChildProcess> RunConverter(CommandHost& host, LaunchForm form,
                                                     const WorkingFolders& folders,
                                                     const std::string& input,
                                                     const std::string& output);

}  // namespace convert
