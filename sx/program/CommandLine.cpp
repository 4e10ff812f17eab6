#include "sx/program/CommandLine.h"

#include <charconv>
#include <optional>

namespace sx {
namespace {

constexpr std::string_view kWavInputOption = "-wave";
constexpr std::string_view kFlacInputOption = "-flac";
constexpr std::string_view kOutputOption = "-=";
constexpr std::string_view kFlacLevelOption = "-flaclevel";

CommandLine Wrong(std::string error) {
    CommandLine line;
    line.error = std::move(error);
    return line;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// What the option takes, for its error message.
std::string Expectation() {
    return "a whole number from 0 to " + std::to_string(kMostFlacLevel);
}

}  // namespace

std::string UsageText() {
    return "Usage: sx.exe -wave <input stream> -=<output.wav> [options]\n"
           "       sx.exe -flac <input stream> -=<output.flac> [options]\n"
           "Converts one SCHl audio stream into a 16-bit PCM WAV file, or with -flac into a\n"
           "FLAC file (the stream's loop points, if any, as LOOPSTART and LOOPLENGTH). The\n"
           "output name may also follow \"-=\" as the next argument, and the options may stand\n"
           "anywhere. The input is a file, a named pipe that a program writes to, or \"-\" for\n"
           "standard input. At the output name, a file or a symbolic link is replaced by\n"
           "the output file once it is complete, a named pipe or a character device such as\n"
           "/dev/null is written into, and a directory, a socket or a block device is\n"
           "refused. A failed conversion leaves the output name as it was.\n"
           "Options:\n"
           "  -flaclevel N       with -flac: compression level from 0 (fastest) to 8\n"
           "                     (smallest); 5 by default\n"
           "  --help             show this text\n"
           "  --version          show the version\n"
           "Loop points of the stream that do not fit it are told on standard error (\"loop\n"
           "points ignored: ...\") when a FLAC file is written, which succeeds all the same.\n";
}

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
    CommandLine line;
    if (args.empty()) {
        line.action = CommandLine::Action::Help;
        return line;
    }
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        line.action = CommandLine::Action::Help;
        return line;
    }
    if (args.size() == 1 && args[0] == "--version") {
        line.action = CommandLine::Action::Version;
        return line;
    }
    bool haveInput = false;
    bool haveOutput = false;
    std::optional<unsigned> flacLevel;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == kWavInputOption || arg == kFlacInputOption) {
            if (haveInput) {
                return Wrong("the input is given twice");
            }
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                return Wrong(std::string(arg) + " needs an input file name");
            }
            line.input = args[++i];
            line.flac = arg == kFlacInputOption;
            haveInput = true;
        } else if (arg.starts_with(kOutputOption)) {
            if (haveOutput) {
                return Wrong("the output is given twice");
            }
            std::string_view name = arg.substr(kOutputOption.size());
            if (name.empty()) {
                if (i + 1 >= args.size() || args[i + 1].empty()) {
                    return Wrong("-= needs an output file name");
                }
                name = args[++i];
            }
            line.output = name;
            haveOutput = true;
        } else if (arg == kFlacLevelOption) {
            if (flacLevel) {
                return Wrong(std::string(arg) + " is given twice");
            }
            if (i + 1 >= args.size()) {
                return Wrong(std::string(arg) + " needs " + Expectation());
            }
            const std::string_view value = args[++i];
            unsigned level = 0;
            const auto [stop, error] =
                std::from_chars(value.data(), value.data() + value.size(), level);
            if (value.empty() || error != std::errc() || stop != value.data() + value.size() ||
                level > kMostFlacLevel) {
                return Wrong(std::string(arg) + " takes " + Expectation() + ", not " +
                             Quoted(value));
            }
            flacLevel = level;
        } else {
            return Wrong("unexpected argument " + Quoted(arg));
        }
    }
    if (!haveInput) {
        return Wrong("no input given (-wave <input> or -flac <input>)");
    }
    if (!haveOutput) {
        return Wrong("no output given (-=<output>)");
    }
    if (flacLevel && !line.flac) {
        return Wrong("-flaclevel goes with -flac only");
    }
    line.flacLevel = flacLevel.value_or(kDefaultFlacLevel);
    line.action = CommandLine::Action::Convert;
    return line;
}

}  // namespace sx
