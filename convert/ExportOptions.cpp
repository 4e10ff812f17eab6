/*
 * Reads and writes the export options as key and value settings, and turns them into the
 * converter's arguments. Loading starts from the defaults and lets each known key replace its
 * field only when the value reads and lies within range, so unknown keys and bad values are
 * dropped. Saving writes every field under the same keys, with numbers through NumberText so that
 * loading reads them back unchanged.
 */
#include "convert/ExportOptions.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "convert/SettingsFile.h"
#include "sx/AudioWriter.h"
#include "sx/Loop.h"

namespace convert {

namespace {

// Compilation stops if these limits differ from the converter's own, so every value accepted here
// is one the converter accepts too.
static_assert(kDefaultFlacLevel == sx::kDefaultFlacLevel && kMostFlacLevel == sx::kMostFlacLevel,
              "the converter's FLAC levels");
static_assert(kDefaultLoops == sx::kDefaultLoops && kMostLoops == sx::kMostLoops &&
                  kDefaultFadeSeconds == sx::kDefaultFadeSeconds &&
                  kMostSeconds == sx::kMostFadeSeconds,
              "the converter's loop options");

constexpr std::string_view kFormatKey = "format";
constexpr std::string_view kFlacLevelKey = "flac-level";
constexpr std::string_view kLoopKey = "loop";
constexpr std::string_view kLoopsKey = "loops";
constexpr std::string_view kFadeKey = "fade";
constexpr std::string_view kFadeDelayKey = "fade-delay";

// The names of the loop choices in the file.
constexpr std::pair<LoopExport, std::string_view> kLoopNames[] = {
    {LoopExport::OnePass, "once"},
    {LoopExport::Loops, "loops"},
    {LoopExport::Ending, "ending"},
    {LoopExport::KeepLoopPoints, "loop-points"},
};

std::string_view LoopName(LoopExport loop) {
    for (const auto& [choice, name] : kLoopNames) {
        if (choice == loop) {
            return name;
        }
    }
    // An enum value missing from the table is saved as "once".
    return kLoopNames[0].second;
}

std::optional<unsigned> WholeNumber(std::string_view text, unsigned most) {
    unsigned value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits within most. For example, "5x" stops before the end, "9"
    // exceeds a most of 8, and "-1" does not read as unsigned, so all three give nothing.
    if (text.empty() || error != std::errc() || stop != text.data() + text.size() || value > most) {
        return std::nullopt;
    }
    return value;
}

// Takes one setting; a value that does not read leaves the option as it was.
void ReadSetting(std::string_view key, std::string_view value, ExportOptions& options) {
    if (key == kFormatKey) {
        // Matching is exact, so any other text, "WAV" among them, leaves the format as it was.
        if (value == "wav") {
            options.format = ExportFormat::Wav;
        } else if (value == "flac") {
            options.format = ExportFormat::Flac;
        }
    } else if (key == kFlacLevelKey) {
        options.flacLevel = WholeNumber(value, kMostFlacLevel).value_or(options.flacLevel);
    } else if (key == kLoopKey) {
        // The names in the table differ, so at most one matches; an unknown name keeps the current
        // choice.
        for (const auto& [choice, name] : kLoopNames) {
            if (value == name) {
                options.loop = choice;
            }
        }
    } else if (key == kLoopsKey) {
        options.loops = ParseLoops(value).value_or(options.loops);
    } else if (key == kFadeKey) {
        options.fadeSeconds = ParseSeconds(value).value_or(options.fadeSeconds);
    } else if (key == kFadeDelayKey) {
        options.fadeDelaySeconds = ParseSeconds(value).value_or(options.fadeDelaySeconds);
    }
}

}  // namespace

std::optional<double> ParseLoops(std::string_view text) {
    const std::optional<double> loops = sx::ParseLoopNumber(text);
    // Zero loops is refused here, while ParseSeconds checks only the upper bound itself.
    return loops && *loops > 0 && *loops <= kMostLoops ? loops : std::nullopt;
}

std::optional<double> ParseSeconds(std::string_view text) {
    const std::optional<double> seconds = sx::ParseLoopNumber(text);
    return seconds && *seconds <= kMostSeconds ? seconds : std::nullopt;
}

std::string NumberText(double value) {
    return sx::LoopNumberText(value);
}

std::string OutputExtension(const ExportOptions& options) {
    return options.format == ExportFormat::Flac ? ".flac" : ".wav";
}

std::string InputOption(const ExportOptions& options) {
    return options.format == ExportFormat::Flac ? "-flac" : "-wave";
}

std::vector<std::string> ConverterOptions(const ExportOptions& options) {
    std::vector<std::string> arguments;
    // The level goes to the converter only for FLAC and only when it differs from the default, so
    // the default options add no arguments.
    if (options.format == ExportFormat::Flac && options.flacLevel != kDefaultFlacLevel) {
        arguments = {"-flaclevel", std::to_string(options.flacLevel)};
    }
    const std::string loops = NumberText(options.loops);
    switch (options.loop) {
        case LoopExport::OnePass:
            break;
        case LoopExport::Loops:
            // For example, loops 2.5 and a fade of 3600 give -loops 2.5 -fade 3600 -fadedelay
            // followed by the delay's text.
            arguments.insert(arguments.end(),
                             {"-loops", loops, "-fade", NumberText(options.fadeSeconds),
                              "-fadedelay", NumberText(options.fadeDelaySeconds)});
            break;
        case LoopExport::Ending:
            // The count goes to the converter unchanged: nothing here truncates it to whole loops.
            arguments.insert(arguments.end(), {"-ending", "-loops", loops});
            break;
        case LoopExport::KeepLoopPoints:
            // No count is passed, so loops, fade and delay have no effect here.
            arguments.emplace_back("-looppoints");
            break;
    }
    return arguments;
}

std::string ExportOptionsPath() {
    return SettingsPath("export-options");
}

ExportOptions LoadExportOptions(const std::string& path) {
    ExportOptions options;
    // Settings are applied in the order ReadSettings gives them, so a later readable value of a
    // key replaces an earlier one.
    for (const auto& [key, value] : ReadSettings(path)) {
        ReadSetting(key, value, options);
    }
    return options;
}

void SaveExportOptions(const std::string& path, const ExportOptions& options) {
    // Every field is written, the FLAC level even for WAV, so a later switch back to FLAC keeps
    // the chosen level.
    WriteSettings(path, "Kestrin's export options, as its window and kestrin-scan read them.",
                  {{std::string(kFormatKey), options.format == ExportFormat::Flac ? "flac" : "wav"},
                   {std::string(kFlacLevelKey), std::to_string(options.flacLevel)},
                   {std::string(kLoopKey), std::string(LoopName(options.loop))},
                   {std::string(kLoopsKey), NumberText(options.loops)},
                   {std::string(kFadeKey), NumberText(options.fadeSeconds)},
                   {std::string(kFadeDelayKey), NumberText(options.fadeDelaySeconds)}});
}

}  // namespace convert
