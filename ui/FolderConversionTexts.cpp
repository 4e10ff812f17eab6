/*
 * Builds the texts of a conversion into a folder: the output kind, the overwrite question, the
 * progress dialog's view and the closing summary. The view and the summary depend only on the
 * batch's progress counters, its rows and the per-row results, so equal inputs give equal views
 * and FolderConversion can redraw only on change.
 */
#include "ui/FolderConversionTexts.h"

#include <chrono>

#include "platform/files/MessageBoxIcon.h"
#include "ui/PlayPosition.h"

namespace ui {
namespace {

// Count(1, "stream", "streams") gives "1 stream"; 0 and 2 take the plural.
std::string Count(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string OutputKind(const convert::ExportOptions& options) {
    return options.format == convert::ExportFormat::Flac ? "FLAC" : "WAV";
}

std::string OverwriteQuestion(std::size_t existing, std::size_t total, const std::string& folder,
                              const std::string& kind) {
    // The noun follows total and the verb follows existing: 1 of 3 gives "1 of the 3 WAV files is
    // in".
    return std::to_string(existing) + " of the " + std::to_string(total) + " " + kind +
           (total == 1 ? " file" : " files") + (existing == 1 ? " is" : " are") + " in " + folder +
           " already.\n\nOverwrite All replaces them; Skip Existing keeps them and converts "
           "the other streams only.";
}

platform::ProgressView ProgressViewOf(const convert::BatchProgress& progress,
                                      const std::vector<convert::BatchRow>& rows, bool cancelling) {
    platform::ProgressView view;
    view.done = progress.done;
    view.total = progress.total;
    view.cancelling = cancelling;
    view.lines.push_back(std::to_string(progress.done) + " of " + std::to_string(progress.total) +
                         " done");
    // The view always has three lines; the middle one is the cancel note, the name of the first
    // running row, or empty. A running index past the end of rows also gives the empty line rather
    // than a read out of range.
    if (cancelling) {
        view.lines.emplace_back("Cancelling…");
    } else if (!progress.running.empty() && progress.running.front() < rows.size()) {
        view.lines.push_back("Converting " + rows[progress.running.front()].name);
    } else {
        view.lines.emplace_back();
    }
    view.lines.push_back(
        "Elapsed " +
        MinutesAndSeconds(std::chrono::duration_cast<std::chrono::milliseconds>(progress.elapsed)));
    return view;
}

platform::Report SummaryOf(const convert::BatchProgress& progress,
                           const std::vector<convert::BatchRow>& rows,
                           const std::vector<convert::RowResult>& results,
                           const std::string& folder, const std::string& kind) {
    platform::Report report;
    report.caption = kFolderConversionCaption;
    // Any failure turns the icon to a warning.
    report.icon = progress.failed > 0 ? platform::MessageBoxIcon::Exclamation
                                      : platform::MessageBoxIcon::Information;
    report.text = "Converted " + std::to_string(progress.converted) + " of " +
                  Count(progress.total, "stream", "streams") + " into " + folder + ".";
    if (progress.skipped > 0) {
        report.text += "\nSkipped " + std::to_string(progress.skipped) + " whose " + kind +
                       " files were there already.";
    }
    if (progress.cancelled > 0) {
        report.text += "\nCancelled: " + Count(progress.cancelled, "stream was", "streams were") +
                       " not converted.";
    }
    // Without failures the report has no failure list and empty details.
    if (progress.failed == 0) {
        return report;
    }
    report.text += "\n" + std::to_string(progress.failed) + " failed:";
    std::size_t listed = 0;
    // Bounded by both vectors, so results shorter than rows lists only the rows it covers.
    for (std::size_t row = 0; row < results.size() && row < rows.size(); ++row) {
        if (results[row].outcome != convert::RowOutcome::Failed) {
            continue;
        }
        const std::string line = rows[row].name + ": " + results[row].reason;
        // With 12 failures and kListedFailures 10, the text names the first 10 and ends with "and
        // 2 more", and details hold all 12; with 10 or fewer, details stay empty.
        if (listed < kListedFailures) {
            report.text += "\n" + line;
        }
        ++listed;
        if (progress.failed > kListedFailures) {
            report.details += line + "\n";
        }
    }
    if (progress.failed > kListedFailures) {
        report.text += "\nand " + std::to_string(progress.failed - kListedFailures) +
                       " more (Show Details lists them all).";
    }
    return report;
}

}  // namespace ui
