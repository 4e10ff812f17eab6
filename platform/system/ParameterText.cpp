/*
 * Splits parameter text into arguments and builds text that splits back into a given name. The two
 * work as inverses: a quote, then EscapeForQuotes(name), then a closing quote gives back exactly
 * name from SplitCommandLine. SplitCommandLine walks the text once with a single index. It skips
 * blanks, then gathers one argument until an unquoted blank or the end.
 */
#include "platform/system/ParameterText.h"

namespace platform {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& parameters) {
    std::vector<std::string> arguments;
    const std::size_t length = parameters.size();
    std::size_t i = 0;
    for (;;) {
        while (i < length && IsBlank(parameters[i])) {
            ++i;
        }
        // This point is reached only before an argument has begun, so trailing blanks add no empty
        // argument, and an empty or all-blank text gives an empty vector.
        if (i == length) {
            return arguments;
        }
        std::string argument;
        bool quoted = false;
        // Quoting is reset for each argument, so an unclosed quote runs to the end of the text.
        while (i < length && (quoted || !IsBlank(parameters[i]))) {
            const char c = parameters[i];
            if (c == '\\') {
                std::size_t end = i;
                while (end < length && parameters[end] == '\\') {
                    ++end;
                }
                // The whole run of backslashes is consumed at once. For example, three backslashes
                // then a quote give one backslash and a literal quote, and end steps past that
                // quote so it does not toggle quoting.
                const std::size_t backslashes = end - i;
                if (end < length && parameters[end] == '"') {
                    argument.append(backslashes / 2, '\\');
                    if (backslashes % 2 == 1) {
                        argument += '"';
                        ++end;
                    }
                } else {
                    argument.append(backslashes, '\\');
                }
                i = end;
            } else if (c == '"') {
                if (quoted && i + 1 < length && parameters[i + 1] == '"') {
                    argument += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                argument += c;
                ++i;
            }
        }
        // The argument is pushed even when it is empty, which is how a lone "" yields one empty
        // string.
        arguments.push_back(std::move(argument));
    }
}

std::string EscapeForQuotes(const std::string& name) {
    std::string escaped;
    escaped.reserve(name.size());
    std::size_t backslashes = 0;
    for (const char c : name) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Backslashes are only counted until the next character decides how many to write. For
            // example, a then one backslash then a quote gives a, three backslashes and the quote,
            // which splits back to one backslash and a literal quote.
            escaped.append(2 * backslashes + 1, '\\');
        } else {
            escaped.append(backslashes, '\\');
        }
        escaped += c;
        backslashes = 0;
    }
    // The closing quote follows: the backslashes before it must not escape it.
    escaped.append(2 * backslashes, '\\');
    return escaped;
}

}  // namespace platform
