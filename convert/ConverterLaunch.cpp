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

ConverterOutcome RunConverter(CommandHost& host, LaunchForm form,
                              const std::string& programDirectory, const std::string& input,
                              const std::string& output) {
    const std::string converterPath = programDirectory + kConverterName;
    if (!platform::FileExists(converterPath)) {
        host.ShowMessage("Can not find sx.exe", "Error", platform::kMbIconExclamation);
        return ConverterOutcome::Missing;
    }
    const std::string parameters = ConverterParameters(input, output);
    const int result = form == LaunchForm::Play
                           ? platform::LaunchHidden(kConverterName, parameters, programDirectory)
                           : platform::LaunchHidden(converterPath, parameters, std::nullopt);
    return result > platform::kLaunchErrorLimit ? ConverterOutcome::Started
                                                : ConverterOutcome::NotStarted;
}

}  // namespace convert
