#include "convert/ConverterLaunch.h"

#include <optional>

#include "platform/files/FileRoutines.h"
#include "platform/files/MessageBoxIcon.h"
#include "platform/system/ParameterText.h"

namespace convert {

std::string ConverterParameters(const std::string& input, const std::string& output) {
    return ConverterParameters(input, output, ExportOptions{});
}

std::string ConverterParameters(const std::string& input, const std::string& output,
                                const ExportOptions& options) {
    // The options' own arguments hold no blanks or quotes.
    std::string text;
    for (const std::string& argument : ConverterOptions(options)) {
        text += argument + " ";
    }
    return text + InputOption(options) + " \"" + platform::EscapeForQuotes(input) + "\" -=\"" +
           platform::EscapeForQuotes(output) + "\"";
}

std::unique_ptr<platform::ChildProcess> RunConverter(CommandHost& host, LaunchForm form,
                                                     const WorkingFolders& folders,
                                                     const std::string& input,
                                                     const std::string& output) {
    const std::string converterPath = folders.converter + kConverterName;
    if (!platform::FileExists(converterPath)) {
        host.ShowMessage("Can not find sx.exe", "Error", platform::MessageBoxIcon::Exclamation);
        return nullptr;
    }
    // The converter reads its arguments by the desktop platform's rules from one parameter
    // text; splitting that text here hands it exactly the arguments it would find there.
    const std::vector<std::string> arguments =
        platform::SplitCommandLine(ConverterParameters(input, output));
    if (form == LaunchForm::Convert) {
        return std::make_unique<platform::ChildProcess>(converterPath, arguments, std::nullopt);
    }
    if (folders.temporary == folders.converter) {
        return std::make_unique<platform::ChildProcess>(kConverterName, arguments,
                                                        folders.converter);
    }
    // The bare name would be looked for in the temporary folder, where it is not.
    return std::make_unique<platform::ChildProcess>(converterPath, arguments, folders.temporary);
}

}  // namespace convert
