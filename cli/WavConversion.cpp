#include "cli/WavConversion.h"

#include <chrono>

#include "cli/ScanLister.h"
#include "convert/BatchConversion.h"
#include "convert/StreamDetails.h"
#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"

namespace cli {

namespace {

// How long a step waits for a converter to end: also how often the bar is redrawn and the
// stop request looked at, when no converter ends meanwhile.
constexpr std::chrono::milliseconds kStepWait{100};
constexpr std::size_t kBarCells = 30;

std::string Elapsed(std::chrono::steady_clock::duration elapsed) {
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    return convert::FormatLength(static_cast<std::uint64_t>(milliseconds), 1000);
}

// The line that tells what became of a row.
std::string RowLine(const convert::BatchConversion& batch, std::size_t row) {
    const std::string& name = batch.Rows()[row].name;
    const convert::RowResult& result = batch.Results()[row];
    switch (result.outcome) {
        case convert::RowOutcome::Converted:
            return "converted " + name + (result.reason.empty() ? "" : " (" + result.reason + ")");
        case convert::RowOutcome::Skipped:
            return "skipped " + name + ": " + batch.OutputPathOf(row) + " exists";
        case convert::RowOutcome::Failed:
            return "failed " + name + ": " + result.reason;
        case convert::RowOutcome::Cancelled:
            return "cancelled " + name;
        case convert::RowOutcome::Waiting:
        case convert::RowOutcome::Running:
            break;
    }
    return name;
}

void DrawBar(const convert::BatchConversion& batch, std::ostream& err) {
    const convert::BatchProgress progress = batch.Progress();
    const std::size_t filled =
        progress.total == 0 ? kBarCells : kBarCells * progress.done / progress.total;
    std::string line = "\r\x1b[K[" + std::string(filled, '#') +
                       std::string(kBarCells - filled, '-') + "] " + std::to_string(progress.done) +
                       "/" + std::to_string(progress.total) + "  " + Elapsed(progress.elapsed);
    if (!progress.running.empty()) {
        line += "  " + batch.Rows()[progress.running.front()].name;
    }
    err << line << std::flush;
}

void Report(convert::BatchConversion& batch, std::ostream& err, ProgressForm form) {
    for (const std::size_t row : batch.TakeSettled()) {
        const bool failed = batch.Results()[row].outcome == convert::RowOutcome::Failed;
        if (form == ProgressForm::Lines) {
            err << RowLine(batch, row) << '\n';
        } else if (failed) {
            err << "\r\x1b[K" << RowLine(batch, row) << '\n';
        }
    }
    if (form == ProgressForm::Bar) {
        DrawBar(batch, err);
    }
}

void Summarize(const convert::BatchConversion& batch, const std::string& folder, std::ostream& err,
               ProgressForm form) {
    const convert::BatchProgress progress = batch.Progress();
    if (form == ProgressForm::Bar) {
        err << "\r\x1b[K";
    }
    err << "kestrin-scan: converted " << progress.converted << " of " << progress.total
        << " streams into " << folder << " in " << Elapsed(progress.elapsed) << " ("
        << progress.skipped << " skipped, " << progress.failed << " failed, " << progress.cancelled
        << " cancelled)\n";
    for (std::size_t row = 0; row < batch.Results().size(); ++row) {
        if (batch.Results()[row].outcome == convert::RowOutcome::Failed) {
            err << "kestrin-scan: " << RowLine(batch, row) << '\n';
        }
    }
}

}  // namespace

int ConvertToWav(const WavRequest& request, std::ostream& err, ProgressForm form,
                 const std::function<bool()>& stop) {
    if (!platform::FileExists(request.converterPath)) {
        err << "kestrin-scan: cannot find the converter " << request.converterPath << '\n';
        return 1;
    }
    try {
        convert::BatchSettings settings;
        settings.containerPath = request.file;
        settings.rows = ScanRows(request.file);
        settings.outputFolder = request.folder;
        settings.converterPath = request.converterPath;
        settings.temporaryParent = request.temporaryParent;
        settings.parallelRuns = request.jobs;
        settings.existing = request.overwrite ? convert::ExistingOutputChoice::OverwriteAll
                                              : convert::ExistingOutputChoice::SkipExisting;
        settings.exportOptions = request.exportOptions;
        convert::BatchConversion batch(std::move(settings));
        for (bool more = true; more;) {
            if (stop()) {
                batch.Cancel();
            }
            more = batch.Step(kStepWait);
            Report(batch, err, form);
        }
        Summarize(batch, request.folder, err, form);
        return batch.Progress().failed > 0 ? 1 : 0;
    } catch (const platform::Error& error) {
        err << error.what() << '\n';
        return 1;
    }
}

}  // namespace cli
