#include "cli/WavConversion.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "cli/ContainerScan.h"
#include "cli/OutputFolder.h"
#include "cli/Printable.h"
#include "cli/ScanPaths.h"
#include "convert/BatchConversion.h"
#include "convert/StreamDetails.h"
#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"

namespace cli {

namespace {

// How long a step waits for a converter to end: also how often the bar is redrawn and the
// stop request looked at, when no converter ends meanwhile. A stop signal cuts the wait short;
// one that comes just before it is seen after this at the latest.
constexpr std::chrono::milliseconds kStepWait{50};
constexpr std::size_t kBarCells = 30;

std::string Elapsed(std::chrono::steady_clock::duration elapsed) {
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    return convert::FormatLength(static_cast<std::uint64_t>(milliseconds), 1000);
}

// The line that tells what became of a row.
std::string RowLine(const convert::SettledRow& settled) {
    const std::string name = Printable(settled.row.name);
    const convert::RowResult& result = settled.result;
    switch (result.outcome) {
        case convert::RowOutcome::Converted:
            return "converted " + name +
                   (result.reason.empty() ? "" : " (" + Printable(result.reason) + ")");
        case convert::RowOutcome::Skipped:
            return "skipped " + name + ": " + Printable(settled.output) + " exists";
        case convert::RowOutcome::Failed:
            return "failed " + name + ": " + Printable(result.reason);
        case convert::RowOutcome::Cancelled:
            return "cancelled " + name;
        case convert::RowOutcome::Waiting:
        case convert::RowOutcome::Running:
            break;
    }
    return name;
}

// The failures' lines for the summary at the end, kept in an unnamed temporary file rather than
// in memory: a container of millions of streams that all fail must cost no memory per stream.
// Where no such file can be made, they are kept in memory.
class FailureList {
  public:
    FailureList() : file_(std::tmpfile()) {}
    ~FailureList() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    FailureList(const FailureList&) = delete;
    FailureList& operator=(const FailureList&) = delete;

    void Add(const std::string& line) {
        if (file_ == nullptr || std::fwrite(line.data(), 1, line.size(), file_) != line.size() ||
            std::fputc('\n', file_) == EOF) {
            kept_.push_back(line);
        }
    }

    void WriteTo(std::ostream& err) {
        if (file_ != nullptr && std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0) {
            std::vector<char> piece(64 * 1024);
            for (std::size_t got = 0;
                 (got = std::fread(piece.data(), 1, piece.size(), file_)) > 0;) {
                err.write(piece.data(), static_cast<std::streamsize>(got));
            }
        }
        for (const std::string& line : kept_) {
            err << line << '\n';
        }
    }

  private:
    std::FILE* file_;
    std::vector<std::string> kept_;
};

void DrawBar(const convert::BatchProgress& progress, std::ostream& err) {
    const std::size_t filled = progress.total == 0 ? 0 : kBarCells * progress.done / progress.total;
    // While the scan still finds streams, the total is what it has found so far.
    std::string line = "\r\x1b[K[" + std::string(filled, '#') +
                       std::string(kBarCells - filled, '-') + "] " + std::to_string(progress.done) +
                       "/" + std::to_string(progress.total) + (progress.allFound ? "" : "+") +
                       "  " + Elapsed(progress.elapsed);
    if (!progress.runningName.empty()) {
        line += "  " + Printable(progress.runningName);
    }
    err << line << std::flush;
}

void Report(convert::BatchConversion& batch, std::ostream& err, ProgressForm form,
            FailureList& failures) {
    for (const convert::SettledRow& settled : batch.TakeSettled()) {
        const bool failed = settled.result.outcome == convert::RowOutcome::Failed;
        if (failed) {
            failures.Add("kestrin-scan: " + RowLine(settled));
        }
        if (form == ProgressForm::Lines) {
            err << RowLine(settled) << '\n';
        } else if (failed) {
            err << "\r\x1b[K" << RowLine(settled) << '\n';
        }
    }
    if (form == ProgressForm::Bar) {
        DrawBar(batch.Progress(), err);
    }
}

void Summarize(const convert::BatchProgress& progress, const std::string& folder,
               FailureList& failures, std::ostream& err, ProgressForm form) {
    if (form == ProgressForm::Bar) {
        err << "\r\x1b[K";
    }
    err << "kestrin-scan: converted " << progress.converted << " of " << progress.total
        << " streams into " << Printable(folder) << " in " << Elapsed(progress.elapsed) << " ("
        << progress.skipped << " skipped, " << progress.failed << " failed, " << progress.cancelled
        << " cancelled)\n";
    failures.WriteTo(err);
}

}  // namespace

int ConvertToWav(const WavRequest& request, std::ostream& err, ProgressForm form,
                 const std::function<bool()>& stop) {
    if (!platform::FileExists(request.converterPath)) {
        err << "kestrin-scan: cannot find the converter " << Printable(request.converterPath)
            << '\n';
        return 1;
    }
    std::optional<ScanPaths> paths = LookAtPaths(request.files, err);
    if (!paths) {
        return 1;
    }
    try {
        // The rows come from the scan as it finds them: the first converter starts as soon as
        // the first stream is found, and no row is kept once it is told.
        auto rows = std::make_unique<ScannedRows>(std::move(*paths));
        ScannedRows& scan = *rows;
        if (!PreparedOutputFolder(request.folder, err)) {
            return 1;
        }
        convert::BatchSettings settings;
        settings.outputFolder = request.folder;
        settings.converterPath = request.converterPath;
        settings.temporaryParent = request.temporaryParent;
        settings.parallelRuns = request.jobs;
        settings.existing = request.overwrite ? convert::ExistingOutputChoice::OverwriteAll
                                              : convert::ExistingOutputChoice::SkipExisting;
        settings.exportOptions = request.exportOptions;
        convert::BatchConversion batch(std::move(settings), std::move(rows));
        FailureList failures;
        for (bool more = true; more;) {
            if (stop()) {
                batch.Cancel();
            }
            more = batch.Step(kStepWait);
            for (const std::string& line : scan.TakeSkipped()) {
                failures.Add(line);
                err << (form == ProgressForm::Bar ? "\r\x1b[K" : "") << line << '\n';
            }
            Report(batch, err, form, failures);
        }
        const convert::BatchProgress progress = batch.Progress();
        Summarize(progress, request.folder, failures, err, form);
        // A scan that broke off: the streams found before it are converted, and then it is told.
        if (!scan.Failure().empty()) {
            err << ContainerFailureLine(scan.FailedPath(), scan.Failure()) << '\n';
            return 1;
        }
        return progress.failed > 0 || scan.Skipped() ? 1 : 0;
    } catch (const platform::Error& error) {
        err << "kestrin-scan: " << Printable(error.what()) << '\n';
        return 1;
    }
}

}  // namespace cli
