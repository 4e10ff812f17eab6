/*
 * Translates between the stored convert::ExportOptions and the dialog's platform::ExportChoices,
 * checks choices, and runs the Export Options dialog. ChoicesOf turns the options into dialog
 * fields, with the numbers as text. ProblemOf is handed to the dialog and is run again on what it
 * returns. OptionsOf parses the fields back onto the earlier options, so numbers that the chosen
 * loop handling ignores keep their values. ChooseExportOptions loads, asks, checks and saves only
 * a changed result.
 */
#include "ui/ExportOptionsChoices.h"

#include <optional>

namespace ui {
namespace {

using Loop = platform::ExportChoices::Loop;

// One table serves both directions, each searched linearly; a value missing from it leaves
// choices.loop at its default in ChoicesOf and options.loop as before in OptionsOf.
constexpr std::pair<convert::LoopExport, Loop> kLoops[] = {
    {convert::LoopExport::OnePass, Loop::OnePass},
    {convert::LoopExport::Loops, Loop::Loops},
    {convert::LoopExport::Ending, Loop::Ending},
    {convert::LoopExport::KeepLoopPoints, Loop::KeepLoopPoints},
};

// Loops and Ending read the loop count; OnePass and KeepLoopPoints do not, so ProblemOf skips that
// field for them.
bool TakesLoops(Loop loop) {
    return loop == Loop::Loops || loop == Loop::Ending;
}

// Only Loops uses the fade and fade-delay fields.
bool TakesFade(Loop loop) {
    return loop == Loop::Loops;
}

}  // namespace

platform::ExportChoices ChoicesOf(const convert::ExportOptions& options) {
    platform::ExportChoices choices;
    // Any format other than Flac becomes Wav, here and in OptionsOf.
    choices.format = options.format == convert::ExportFormat::Flac
                         ? platform::ExportChoices::Format::Flac
                         : platform::ExportChoices::Format::Wav;
    choices.flacLevel = static_cast<int>(options.flacLevel);
    for (const auto& [option, choice] : kLoops) {
        if (option == options.loop) {
            choices.loop = choice;
        }
    }
    choices.loops = convert::NumberText(options.loops);
    choices.fadeSeconds = convert::NumberText(options.fadeSeconds);
    choices.fadeDelaySeconds = convert::NumberText(options.fadeDelaySeconds);
    return choices;
}

std::string ProblemOf(const platform::ExportChoices& choices) {
    const std::string most = convert::NumberText(convert::kMostSeconds);
    // OptionsOf casts the level to unsigned, so only the range checked here converts unchanged.
    if (choices.flacLevel < 0 || choices.flacLevel > static_cast<int>(convert::kMostFlacLevel)) {
        return "Compression level: a whole number from 0 to " +
               std::to_string(convert::kMostFlacLevel);
    }
    // Only the first problem is returned, in the order level, loops, fade, fade delay: a bad loop
    // count together with a bad fade gives only the loops text.
    if (TakesLoops(choices.loop) && !convert::ParseLoops(choices.loops)) {
        return "Loops: a number above 0 and at most " + convert::NumberText(convert::kMostLoops) +
               ", such as 2 or 2.5";
    }
    if (TakesFade(choices.loop) && !convert::ParseSeconds(choices.fadeSeconds)) {
        return "Fade: seconds from 0 to " + most + ", such as 10 or 2.5";
    }
    if (TakesFade(choices.loop) && !convert::ParseSeconds(choices.fadeDelaySeconds)) {
        return "Fade delay: seconds from 0 to " + most + ", such as 0 or 2.5";
    }
    return {};
}

convert::ExportOptions OptionsOf(const platform::ExportChoices& choices,
                                 const convert::ExportOptions& before) {
    convert::ExportOptions options = before;
    options.format = choices.format == platform::ExportChoices::Format::Flac
                         ? convert::ExportFormat::Flac
                         : convert::ExportFormat::Wav;
    options.flacLevel = static_cast<unsigned>(choices.flacLevel);
    for (const auto& [option, choice] : kLoops) {
        if (choice == choices.loop) {
            options.loop = option;
        }
    }
    if (TakesLoops(choices.loop)) {
        // value_or keeps the earlier count when the text does not parse; ChooseExportOptions runs
        // ProblemOf first, so that case does not reach here from the dialog.
        options.loops = convert::ParseLoops(choices.loops).value_or(before.loops);
    }
    if (TakesFade(choices.loop)) {
        options.fadeSeconds =
            convert::ParseSeconds(choices.fadeSeconds).value_or(before.fadeSeconds);
        options.fadeDelaySeconds =
            convert::ParseSeconds(choices.fadeDelaySeconds).value_or(before.fadeDelaySeconds);
    }
    return options;
}

void ChooseExportOptions(QWidget* owner) {
    const std::string path = convert::ExportOptionsPath();
    const convert::ExportOptions before = convert::LoadExportOptions(path);
    platform::ExportOptionsRequest request;
    request.choices = ChoicesOf(before);
    request.mostFlacLevel = static_cast<int>(convert::kMostFlacLevel);
    request.problem = ProblemOf;
    const std::optional<platform::ExportChoices> taken =
        platform::Dialogs().AskExportOptions(owner, request);
    // Cancel gives no value; the returned choices are checked again although the dialog was given
    // ProblemOf, and any with a problem are dropped without saving.
    if (!taken || !ProblemOf(*taken).empty()) {
        return;
    }
    // Nothing is written for OK without a change, so that a folder that takes no files is
    // no trouble then.
    if (const convert::ExportOptions options = OptionsOf(*taken, before); options != before) {
        convert::SaveExportOptions(path, options);
    }
}

}  // namespace ui
