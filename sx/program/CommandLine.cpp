/*
 * Turns the arguments after the program name into a CommandLine in one pass. A lone --help, -h or
 * --version, or no arguments at all, picks that action at once. Otherwise the input, the output
 * and the options are read in any order, each at most once, and their combinations are checked
 * only after the last argument. Any failure returns through Wrong with a single message. Only a
 * line that passes every check gets its defaults, its loop mode and Action::Convert.
 */
#include "sx/program/CommandLine.h"

#include <charconv>
#include <optional>

namespace sx {
namespace {

constexpr std::string_view kWavInputOption = "-wave";
constexpr std::string_view kFlacInputOption = "-flac";
// Matched as a prefix, so "-=out.wav" carries the name itself, while a bare "-=" takes the next
// argument.
constexpr std::string_view kOutputOption = "-=";
constexpr std::string_view kFlacLevelOption = "-flaclevel";
constexpr std::string_view kLoopsOption = "-loops";
constexpr std::string_view kFadeOption = "-fade";
constexpr std::string_view kFadeDelayOption = "-fadedelay";
constexpr std::string_view kEndingOption = "-ending";
constexpr std::string_view kLoopPointsOption = "-looppoints";

// Every error leaves through here: the returned line keeps its default action, Action::Wrong, and
// whatever the parse had gathered is dropped.
CommandLine Wrong(std::string error) {
    CommandLine line;
    line.error = std::move(error);
    return line;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The option's number, when it is one and lies within [least, most]; `aboveLeast` leaves the
// least value itself out.
std::optional<double> NumberIn(std::string_view text, double least, double most, bool aboveLeast) {
    const std::optional<double> value = ParseLoopNumber(text);
    // With least 0 and aboveLeast true, as for -loops, "0" is refused and "0.5" passes; with
    // aboveLeast false, as for -fade, "0" passes. A text that does not parse is refused as well.
    if (!value || *value < least || (aboveLeast && *value == least) || *value > most) {
        return std::nullopt;
    }
    return value;
}

// What each option with a value takes, for its error message.
std::string Expectation(std::string_view option) {
    if (option == kFlacLevelOption) {
        return "a whole number from 0 to " + std::to_string(kMostFlacLevel);
    }
    if (option == kLoopsOption) {
        return "a number above 0 and at most " + LoopNumberText(kMostLoops);
    }
    // -fade and -fadedelay share this range, and any other option would land here too.
    return "a number of seconds from 0 to " + LoopNumberText(kMostFadeSeconds);
}

}  // namespace

std::string UsageText() {
    return "Usage: sx.exe -wave <input stream> -=<output.wav> [options]\n"
           "       sx.exe -flac <input stream> -=<output.flac> [options]\n"
           "Converts one SCHl audio stream, or one language track of a movie (from its SH..\n"
           "header block), into a 16-bit PCM WAV file, or with -flac into a FLAC file (the\n"
           "stream's loop points, if any, as LOOPSTART and LOOPLENGTH). The output name may\n"
           "also follow \"-=\" as the next argument, and the options may stand anywhere. The\n"
           "input is a file, a named pipe that a program writes to, or \"-\" for standard\n"
           "input. At the output name, a file or a symbolic link is replaced by the output\n"
           "file once it is complete, a named pipe or a character device such as /dev/null\n"
           "is written into, and a directory, a socket or a block device is refused. A\n"
           "failed conversion leaves the output name as it was.\n"
           "Options:\n"
           "  -flaclevel N       with -flac: compression level from 0 (fastest) to 8\n"
           "                     (smallest); 5 by default\n"
           "  -loops N           play the loop body N times (above 0, at most 1000, decimals\n"
           "                     allowed), then fade out while it goes on looping; 2 by default\n"
           "  -fade SECONDS      the fade's length, 0 to 3600; 10 by default\n"
           "  -fadedelay SECONDS loop on that much longer before the fade begins; 0 by default\n"
           "  -ending            play the loop body N times (whole times), then the rest of\n"
           "                     the stream, without a fade\n"
           "  -looppoints        write the stream once and keep its loop points: a \"smpl\"\n"
           "                     chunk in a WAV file (not with the four options above)\n"
           "  --help             show this text\n"
           "  --version          show the version\n"
           "A stream without valid loop points is written once whatever the loop options.\n"
           "Loop points that do not fit the stream are told on standard error (\"loop points\n"
           "ignored: ...\") where a loop option or -flac would use them, and the conversion\n"
           "still succeeds. Without loop options a WAV file is what it has always been.\n";
}

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
    CommandLine line;
    if (args.empty()) {
        line.action = CommandLine::Action::Help;
        return line;
    }
    // These count only when they stand alone; among other arguments, the loop below refuses them
    // as unexpected.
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
    // Each optional stays empty until its option is given, which both catches a repeat and leaves
    // the default to be applied at the end.
    std::optional<unsigned> flacLevel;
    std::optional<double> loops;
    std::optional<double> fade;
    std::optional<double> fadeDelay;
    bool ending = false;
    bool loopPoints = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == kWavInputOption || arg == kFlacInputOption) {
            if (haveInput) {
                return Wrong("the input is given twice");
            }
            // An empty next argument counts as missing, but one that looks like an option is taken
            // as the file name, so "-wave -loops" reads "-loops" as the input.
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
            // For "-=out.wav" this leaves "out.wav"; for "-=" it leaves nothing, and the name
            // comes from the next argument.
            std::string_view name = arg.substr(kOutputOption.size());
            if (name.empty()) {
                if (i + 1 >= args.size() || args[i + 1].empty()) {
                    return Wrong("-= needs an output file name");
                }
                name = args[++i];
            }
            line.output = name;
            haveOutput = true;
        } else if (arg == kFlacLevelOption || arg == kLoopsOption || arg == kFadeOption ||
                   arg == kFadeDelayOption) {
            const bool given = arg == kFlacLevelOption ? flacLevel.has_value()
                               : arg == kLoopsOption   ? loops.has_value()
                               : arg == kFadeOption    ? fade.has_value()
                                                       : fadeDelay.has_value();
            if (given) {
                return Wrong(std::string(arg) + " is given twice");
            }
            // Only a missing value is caught here; an empty one goes on to the checks below.
            if (i + 1 >= args.size()) {
                return Wrong(std::string(arg) + " needs " + Expectation(arg));
            }
            const std::string_view value = args[++i];
            bool valid = false;
            if (arg == kFlacLevelOption) {
                unsigned level = 0;
                // from_chars takes digits only: "5" passes, "5x" stops before the x, and "-1" or
                // "+5" fails to parse. A value past kMostFlacLevel, or past the range of unsigned,
                // is refused.
                const auto [stop, error] =
                    std::from_chars(value.data(), value.data() + value.size(), level);
                valid = !value.empty() && error == std::errc() &&
                        stop == value.data() + value.size() && level <= kMostFlacLevel;
                if (valid) {
                    flacLevel = level;
                }
            } else if (arg == kLoopsOption) {
                loops = NumberIn(value, 0, kMostLoops, true);
                valid = loops.has_value();
            } else {
                // The reference picks which optional to fill, so both options share one range
                // check, with 0 allowed for both.
                std::optional<double>& seconds = arg == kFadeOption ? fade : fadeDelay;
                seconds = NumberIn(value, 0, kMostFadeSeconds, false);
                valid = seconds.has_value();
            }
            if (!valid) {
                return Wrong(std::string(arg) + " takes " + Expectation(arg) + ", not " +
                             Quoted(value));
            }
        } else if (arg == kEndingOption || arg == kLoopPointsOption) {
            bool& flag = arg == kEndingOption ? ending : loopPoints;
            if (flag) {
                return Wrong(std::string(arg) + " is given twice");
            }
            flag = true;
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
    // Checked after the loop, so -flaclevel may come before -flac, yet with -wave it is refused.
    if (flacLevel && !line.flac) {
        return Wrong("-flaclevel goes with -flac only");
    }
    // -looppoints writes the stream once, so any option that shapes a repeat or an ending
    // conflicts with it.
    if (loopPoints && (loops || fade || fadeDelay || ending)) {
        return Wrong("-looppoints cannot be combined with -loops, -fade, -fadedelay or -ending");
    }
    if (ending && (fade || fadeDelay)) {
        return Wrong(
            "-ending plays the stream's ending without a fade: it takes no -fade or "
            "-fadedelay");
    }
    // Defaults fill only what was not given; flacLevel is set the same way for a WAV output.
    line.flacLevel = flacLevel.value_or(kDefaultFlacLevel);
    line.loop.loops = loops.value_or(kDefaultLoops);
    line.loop.fadeSeconds = fade.value_or(kDefaultFadeSeconds);
    line.loop.fadeDelaySeconds = fadeDelay.value_or(0);
    // The precedence is KeepPoints, then Ending, then Repeat, and the checks above already keep
    // -looppoints apart from the rest. For example, "-loops 3" alone gives Repeat with the default
    // fade, "-ending -loops 3" gives Ending with 3 loops, and no loop option leaves the mode
    // LoopOptions starts with.
    if (loopPoints) {
        line.loop.mode = LoopMode::KeepPoints;
    } else if (ending) {
        line.loop.mode = LoopMode::Ending;
    } else if (loops || fade || fadeDelay) {
        line.loop.mode = LoopMode::Repeat;
    }
    // Set last, so only a line that passed every check above says Convert.
    line.action = CommandLine::Action::Convert;
    return line;
}

}  // namespace sx
