#include "convert/ConverterLaunch.h"

#include <optional>

#include "platform/files/FileRoutines.h"
#include "platform/files/MessageBoxFlags.h"
#include "platform/system/Launch.h"

namespace convert {

namespace {

constexpr const char* kConverterName = "sx.exe";

}  // namespace

std::string ConverterParameters(const std::string& input, const std::string& output) {
    return "-wave \"" + platform::EscapeForQuotes(input) + "\" -=\"" +
           platform::EscapeForQuotes(output) + "\"";
}

ConverterOutcome RunConverter(CommandHost& host, LaunchForm form, const WorkingFolders& folders,
                              const std::string& input, const std::string& output) {
    const std::string converterPath = folders.converter + kConverterName;
    if (!platform::FileExists(converterPath)) {
        host.ShowMessage("Can not find sx.exe", "Error", platform::kMbIconExclamation);
        return ConverterOutcome::Missing;
    }
    const std::string parameters = ConverterParameters(input, output);
    int result = 0;
    if (form == LaunchForm::Convert) {
        result = platform::LaunchHidden(converterPath, parameters, std::nullopt);
    } else if (folders.temporary == folders.converter) {
        result = platform::LaunchHidden(kConverterName, parameters, folders.converter);
    } else {
        // The bare name would be looked for in the temporary folder, where it is not.
        result = platform::LaunchHidden(converterPath, parameters, folders.temporary);
    }
    return result > platform::kLaunchErrorLimit ? ConverterOutcome::Started
                                                : ConverterOutcome::NotStarted;
}

}  // namespace convert
