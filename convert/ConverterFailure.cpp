/*
 * Turns the state of a converter child process into one line for the user, checking in order
 * whether it started, whether it ended at all, whether a signal ended it and whether it exited
 * with success, and only then what it wrote to standard error.
 */
#include "convert/ConverterFailure.h"

#include <cstring>

#include "convert/ConverterLaunch.h"
#include "platform/files/Errors.h"

namespace convert {

std::string ConverterMessage(const std::string& errorText, const std::string& input) {
    const std::size_t start = errorText.find_first_not_of("\r\n");
    if (start == std::string::npos) {
        return std::string();
    }
    // When no newline follows start, find gives npos, and npos minus start still reaches past the
    // end, so substr takes the rest of the text as the line.
    std::string line = errorText.substr(start, errorText.find('\n', start) - start);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    const std::string tag = std::string(kConverterName) + ": ";
    if (line.rfind(tag, 0) == 0) {
        line.erase(0, tag.size());
    }
    const std::string inputName = "\"" + input + "\": ";
    if (line.rfind(inputName, 0) == 0) {
        line.erase(0, inputName.size());
    }
    return line;
}

std::string ConverterFailure(const platform::ChildProcess& converter, const std::string& input,
                             const std::string& output) {
    const std::string name = kConverterName;
    if (!converter.Started()) {
        return name + " could not be started: " + platform::SystemReason(converter.StartError());
    }
    const std::optional<platform::ProcessEnd>& end = converter.End();
    // With no end record, or an end that is neither an exit nor a signal, there is no status to
    // report.
    if (!end || (!end->exited && end->signalNumber == 0)) {
        return name + " ended without an exit status";
    }
    if (!end->exited) {
        const char* description = ::strsignal(end->signalNumber);
        return name + " crashed (" + (description != nullptr ? description : "unknown signal") +
               ", signal " + std::to_string(end->signalNumber) + ")";
    }
    if (end->Succeeded()) {
        return name + " finished without writing \"" + output + "\"";
    }
    const std::string message = ConverterMessage(converter.ErrorText(), input);
    if (!message.empty()) {
        return message;
    }
    return name + " failed with exit status " + std::to_string(end->exitCode);
}

}  // namespace convert
