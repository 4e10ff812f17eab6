/*
 * Turns kestrin-scan's arguments into ScanOptions or a one-line error. One pass reads them in
 * order, noting the action, the folder, -j, --flac-level and the loop flags; the checks that tie
 * options to an action run only after the pass, because an option may come before the action it
 * needs. The loop flags are gathered into LoopFlags and turned into the export options' loop
 * choice at the end. Any error ends the parse at once, so only the first fault found is reported.
 */
#include "cli/ScanOptions.h"

#include <charconv>

namespace cli {

namespace {

// A whole number from least to most, written in decimal digits alone.
std::optional<unsigned> ParseWholeNumber(const std::string& text, unsigned least, unsigned most) {
    unsigned value = 0;
    const char* const end = text.data() + text.size();
    // std::from_chars accepts no sign, space or prefix, and reports too large a value as an error,
    // so "+4", " 4" and "99999999999" all fail; "08" reads as 8.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The stop test rejects trailing text: for "4x" from_chars stops after the 4, so the whole
    // argument is refused rather than read as 4.
    if (text.empty() || error != std::errc() || stop != end || value < least || value > most) {
        return std::nullopt;
    }
    return value;
}

// The failed result: no options, and the error text for "kestrin-scan: <error>".
ParsedScanOptions Wrong(std::string error) {
    return {std::nullopt, std::move(error)};
}

// The loop options as given, until the whole line is read.
struct LoopFlags {
    // Empty until the option is given, so a repeat can be told apart from a value equal to the
    // default.
    std::optional<double> loops;
    std::optional<double> fade;
    std::optional<double> fadeDelay;
    bool ending = false;
    bool loopPoints = false;

    // True once any loop option appears; this selects LoopExport::Loops when neither --ending nor
    // --loop-points is given, and it is what the action check counts.
    bool Any() const { return loops || fade || fadeDelay || ending || loopPoints; }
};

// Reads the loop option at arguments[i], and its value after it; false when the argument is
// none of them. `error` gets what is wrong with it.
bool ReadLoopOption(const std::vector<std::string>& arguments, std::size_t& i, LoopFlags& flags,
                    std::string& error) {
    const std::string& argument = arguments[i];
    // These two take no value, so i is left as it is.
    if (argument == "--ending" || argument == "--loop-points") {
        bool& flag = argument == "--ending" ? flags.ending : flags.loopPoints;
        // The flag is still set and true is returned; the caller sees the error and stops.
        if (flag) {
            error = argument + " is given twice";
        }
        flag = true;
        return true;
    }
    const bool loops = argument == "--loops";
    // Points at the slot that the valued option fills; nullptr means the argument is not a loop
    // option, and the caller goes on to test other options.
    std::optional<double>* value = loops                        ? &flags.loops
                                   : argument == "--fade"       ? &flags.fade
                                   : argument == "--fade-delay" ? &flags.fadeDelay
                                                                : nullptr;
    if (value == nullptr) {
        return false;
    }
    // Text shared by the missing-value and bad-value messages, so both give the same range.
    const std::string expected =
        loops ? "a number above 0 and at most " + convert::NumberText(convert::kMostLoops)
              : "a number of seconds from 0 to " + convert::NumberText(convert::kMostSeconds);
    // A repeat is refused before its value is read, so the value is not consumed; the parse ends
    // on this error anyway.
    if (value->has_value()) {
        error = argument + " is given twice";
    } else if (i + 1 >= arguments.size()) {
        error = argument + " needs " + expected;
    } else {
        // Advancing i makes the caller's loop skip the value; a value that starts with '-' is
        // still taken as the number's text.
        const std::string& text = arguments[++i];
        *value = loops ? convert::ParseLoops(text) : convert::ParseSeconds(text);
        if (!value->has_value()) {
            error = argument + " takes " + expected + ", not \"" + text + "\"";
        }
    }
    // True even with an error, so the caller checks the error rather than the result.
    return true;
}

// Sets the export options' loop choice from the flags: --loop-points keeps the loop points,
// --ending plays the ending, any of the other three fades the loops out; or says what is wrong.
std::string ApplyLoopFlags(const LoopFlags& flags, convert::ExportOptions& options) {
    // --loop-points writes the loop points instead of playing loops, so every other loop option
    // conflicts with it.
    if (flags.loopPoints && (flags.loops || flags.fade || flags.fadeDelay || flags.ending)) {
        return "--loop-points cannot be combined with --loops, --fade, --fade-delay or --ending";
    }
    // --ending may take --loops (how many passes before the ending) but has no fade.
    if (flags.ending && (flags.fade || flags.fadeDelay)) {
        return "--ending plays the stream's ending without a fade: it takes no --fade or "
               "--fade-delay";
    }
    // Defaults fill what was not given: with only "--fade 5", loops is kDefaultLoops, the fade 5,
    // the delay 0, and the choice Loops; with no loop flag at all, OnePass.
    options.loops = flags.loops.value_or(convert::kDefaultLoops);
    options.fadeSeconds = flags.fade.value_or(convert::kDefaultFadeSeconds);
    options.fadeDelaySeconds = flags.fadeDelay.value_or(0);
    // Checked in order: --loop-points first, then --ending, then any other loop flag.
    options.loop = flags.loopPoints ? convert::LoopExport::KeepLoopPoints
                   : flags.ending   ? convert::LoopExport::Ending
                   : flags.Any()    ? convert::LoopExport::Loops
                                    : convert::LoopExport::OnePass;
    return "";
}

}  // namespace

ParsedScanOptions ParseScanOptions(const std::vector<std::string>& arguments) {
    ScanOptions options;
    // Kept apart from options.jobs so that the later check catches an explicit -j without --wav or
    // --flac.
    bool actionGiven = false;
    bool jobsGiven = false;
    std::vector<std::string> files;
    std::optional<unsigned> flacLevel;
    LoopFlags loopFlags;
    std::string loopError;
    // Sets the action on its first use and gives an error on a second; --wav and --flac both map
    // to ScanAction::Wav, so "--wav a --flac b" is refused too.
    const auto setAction = [&](ScanAction action, const std::string& name) -> std::string {
        if (actionGiven) {
            return name +
                   " cannot be combined with another of --details, --extract, --wav and --flac";
        }
        actionGiven = true;
        options.action = action;
        return "";
    };
    // After "--", every later argument is a FILE, even "--help".
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Whether an argument follows this one, for the options that take a value.
        const bool hasValue = i + 1 < arguments.size();
        // "-" and the empty string count as file names, as does anything that does not begin with
        // '-'.
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            files.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help") {
            // --help and --version return at once: arguments after them go unread, though an error
            // in an earlier one has already ended the parse.
            return {ScanOptions{ScanAction::Help, {}, "", 0, false, {}}, ""};
        } else if (argument == "--version") {
            return {ScanOptions{ScanAction::Version, {}, "", 0, false, {}}, ""};
        } else if (argument == "--details") {
            if (std::string error = setAction(ScanAction::Details, argument); !error.empty()) {
                return Wrong(error);
            }
        } else if (argument == "--extract" || argument == "--wav" || argument == "--flac") {
            if (std::string error = setAction(
                    argument == "--extract" ? ScanAction::Extract : ScanAction::Wav, argument);
                !error.empty()) {
                return Wrong(error);
            }
            // The folder is the next argument whatever it looks like, so "--wav --flac" takes
            // "--flac" as its folder; only an empty folder name is refused.
            if (!hasValue || arguments[i + 1].empty()) {
                return Wrong(argument + " needs a folder");
            }
            options.folder = arguments[++i];
            // --flac only changes the format; the action stays Wav, which is why the later checks
            // on -j and the loop options need test only Wav.
            if (argument == "--flac") {
                options.exportOptions.format = convert::ExportFormat::Flac;
            }
        } else if (argument == "--flac-level") {
            if (!hasValue) {
                return Wrong("--flac-level needs a number");
            }
            const std::string& value = arguments[++i];
            // The level is kept aside and checked against --flac only after the loop, since --flac
            // may come after --flac-level.
            flacLevel = ParseWholeNumber(value, 0, convert::kMostFlacLevel);
            if (!flacLevel) {
                return Wrong("--flac-level takes a whole number from 0 to " +
                             std::to_string(convert::kMostFlacLevel) + ", not \"" + value + "\"");
            }
        } else if (ReadLoopOption(arguments, i, loopFlags, loopError)) {
            if (!loopError.empty()) {
                return Wrong(loopError);
            }
        } else if (argument == "--overwrite") {
            options.overwrite = true;
        } else if (argument.rfind("-j", 0) == 0) {
            // The number may be joined ("-j4") or follow as the next argument ("-j 4").
            std::string value = argument.substr(2);
            if (value.empty()) {
                if (!hasValue) {
                    return Wrong("-j needs a number");
                }
                value = arguments[++i];
            }
            const std::optional<unsigned> jobs = ParseWholeNumber(value, 1, kMostJobs);
            if (!jobs) {
                return Wrong("-j takes a whole number from 1 to " + std::to_string(kMostJobs) +
                             ", not \"" + value + "\"");
            }
            options.jobs = *jobs;
            jobsGiven = true;
        } else {
            return Wrong("unknown option " + argument);
        }
    }
    // The action checks come in a fixed order, so with several faults the message names the first
    // in this order.
    if (jobsGiven && options.action != ScanAction::Wav) {
        return Wrong("-j goes with --wav or --flac only");
    }
    if (options.overwrite && options.action != ScanAction::Wav &&
        options.action != ScanAction::Extract) {
        return Wrong("--overwrite goes with --extract, --wav or --flac only");
    }
    if (flacLevel && options.exportOptions.format != convert::ExportFormat::Flac) {
        return Wrong("--flac-level goes with --flac only");
    }
    // The default level is set even when the format is not FLAC, where it goes unused.
    options.exportOptions.flacLevel = flacLevel.value_or(convert::kDefaultFlacLevel);
    // Checked before ApplyLoopFlags, so a conflict between loop flags is reported only when the
    // action is Wav.
    if (loopFlags.Any() && options.action != ScanAction::Wav) {
        return Wrong(
            "--loops, --fade, --fade-delay, --ending and --loop-points go with --wav or "
            "--flac only");
    }
    if (std::string error = ApplyLoopFlags(loopFlags, options.exportOptions); !error.empty()) {
        return Wrong(error);
    }
    // Checked last, so a bare "kestrin-scan --wav" reports the missing folder, not the missing
    // FILE.
    if (files.empty()) {
        return Wrong("no FILE given");
    }
    options.files = std::move(files);
    return {options, ""};
}

// Printed by --help, and after the error line on a wrong command line; exit statuses 130 and 143
// are 128 plus SIGINT (2) and SIGTERM (15).
const char* ScanUsage() {
    return "usage: kestrin-scan FILE...\n"
           "       kestrin-scan --details FILE...\n"
           "       kestrin-scan --extract DIR [--overwrite] FILE...\n"
           "       kestrin-scan --wav DIR [-j N] [--overwrite] [LOOP OPTIONS] FILE...\n"
           "       kestrin-scan --flac DIR [--flac-level N] [-j N] [--overwrite] [LOOP OPTIONS]\n"
           "                    FILE...\n"
           "       kestrin-scan --help\n"
           "       kestrin-scan --version\n"
           "Lists the streams in each FILE, the audio of movies in every language included:\n"
           "row name, start and end offset, tab-separated, then \"Founded *.asf: N\" for all.\n"
           "A FILE that is a folder stands for every regular file in it and below it, in the\n"
           "order of their paths byte by byte (a folder's files before its subfolders), rows\n"
           "named after the path below the folder; links to folders are not followed. A file\n"
           "in it that cannot be read is told on standard error as \"kestrin-scan: skipped\n"
           "<path>: <reason>\" and makes the exit status 1. DIR keeps the subfolders.\n"
           "  --details      one line per stream: row name, start, end, codec, channels,\n"
           "                 sample rate, samples, loop (\"<start>-<end>\" in samples, the end\n"
           "                 being the first sample after it, or \"none\" or \"ignored\"), the\n"
           "                 loop's times and language, tab-separated; \"-\" where the header\n"
           "                 does not tell (the reason goes to standard error); the language\n"
           "                 of a movie's language track, empty for an SCHl stream\n"
           "  --extract DIR  writes each stream's bytes to DIR/<row name>\n"
           "  --wav DIR      converts each stream to DIR/<row name>.wav with the converter\n"
           "                 sx.exe beside this program\n"
           "  --flac DIR     the same into DIR/<row name>.flac, lossless FLAC files\n"
           "  --flac-level N FLAC's compression level, 0 (fastest) to 8 (smallest); 5 by\n"
           "                 default\n"
           "  -j N           runs N converters at once (default: one per processor)\n"
           "  --overwrite    replaces files that exist in DIR (they are skipped otherwise)\n"
           "Loop options, for streams whose header names a loop (others are written once):\n"
           "  --loops N      plays the loop body N times (above 0, at most 1000), then fades\n"
           "                 out while it goes on looping; 2 by default\n"
           "  --fade S       the fade's length in seconds, 0 to 3600; 10 by default\n"
           "  --fade-delay S loops on S seconds longer before the fade begins; 0 by default\n"
           "  --ending       plays the loop body N times, then the rest of the stream\n"
           "  --loop-points  writes each stream once with its loop points in the file\n"
           "Exit status: 0 when all went well, 1 when something failed (each failure is told\n"
           "with its reason), 2 on a wrong command line, 130 or 143 when interrupted.\n";
}

}  // namespace cli
