#include "cli/ScanOptions.h"

#include <charconv>

namespace cli {

namespace {

// A whole number from 1 to kMostJobs, written in decimal digits alone.
std::optional<unsigned> ParseJobs(const std::string& text) {
    unsigned value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < 1 || value > kMostJobs) {
        return std::nullopt;
    }
    return value;
}

ParsedScanOptions Wrong(std::string error) {
    return {std::nullopt, std::move(error)};
}

}  // namespace

ParsedScanOptions ParseScanOptions(const std::vector<std::string>& arguments) {
    ScanOptions options;
    bool actionGiven = false;
    bool jobsGiven = false;
    std::vector<std::string> files;
    const auto setAction = [&](ScanAction action, const std::string& name) -> std::string {
        if (actionGiven) {
            return name + " cannot be combined with another of --details, --extract and --wav";
        }
        actionGiven = true;
        options.action = action;
        return "";
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            files.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help") {
            return {ScanOptions{ScanAction::Help, "", "", 0, false}, ""};
        } else if (argument == "--details") {
            if (std::string error = setAction(ScanAction::Details, argument); !error.empty()) {
                return Wrong(error);
            }
        } else if (argument == "--extract" || argument == "--wav") {
            if (std::string error = setAction(
                    argument == "--wav" ? ScanAction::Wav : ScanAction::Extract, argument);
                !error.empty()) {
                return Wrong(error);
            }
            if (!hasValue || arguments[i + 1].empty()) {
                return Wrong(argument + " needs a folder");
            }
            options.folder = arguments[++i];
        } else if (argument == "--overwrite") {
            options.overwrite = true;
        } else if (argument.rfind("-j", 0) == 0) {
            std::string value = argument.substr(2);
            if (value.empty()) {
                if (!hasValue) {
                    return Wrong("-j needs a number");
                }
                value = arguments[++i];
            }
            const std::optional<unsigned> jobs = ParseJobs(value);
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
    if (jobsGiven && options.action != ScanAction::Wav) {
        return Wrong("-j goes with --wav only");
    }
    if (options.overwrite && options.action != ScanAction::Wav &&
        options.action != ScanAction::Extract) {
        return Wrong("--overwrite goes with --extract or --wav only");
    }
    if (files.size() != 1) {
        return Wrong(files.empty() ? "no FILE given" : "more than one FILE given");
    }
    options.file = files.front();
    return {options, ""};
}

const char* ScanUsage() {
    return "usage: kestrin-scan FILE\n"
           "       kestrin-scan --details FILE\n"
           "       kestrin-scan --extract DIR [--overwrite] FILE\n"
           "       kestrin-scan --wav DIR [-j N] [--overwrite] FILE\n"
           "       kestrin-scan --help\n"
           "Lists the streams in FILE, the audio of movies in every language included: row\n"
           "name, start and end offset, tab-separated, then \"Founded *.asf: N\".\n"
           "  --details      one line per stream: row name, start, end, codec, channels,\n"
           "                 sample rate, samples and language, tab-separated; \"-\" where the\n"
           "                 header does not tell (the reason goes to standard error); the\n"
           "                 language of a movie's language track, empty for an SCHl stream\n"
           "  --extract DIR  writes each stream's bytes to DIR/<row name>\n"
           "  --wav DIR      converts each stream to DIR/<row name>.wav with the converter\n"
           "                 sx.exe beside this program\n"
           "  -j N           runs N converters at once (default: one per processor)\n"
           "  --overwrite    replaces files that exist in DIR (they are skipped otherwise)\n"
           "Exit status: 0 when all went well, 1 when something failed (each failure is told\n"
           "with its reason), 2 on a wrong command line, 130 or 143 when interrupted.\n";
}

}  // namespace cli
