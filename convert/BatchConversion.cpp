#include "convert/BatchConversion.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "convert/ConverterFailure.h"
#include "convert/ConverterLaunch.h"
#include "platform/files/Errors.h"
#include "platform/system/ParameterText.h"
#include "platform/system/ThisProcess.h"
#include "sx/program/TemporaryFile.h"

namespace convert {

namespace {

constexpr unsigned kPrivateFolderMode = 0700;
constexpr unsigned kSharedFolderMode = 0777;

bool IsSettled(RowOutcome outcome) {
    return outcome != RowOutcome::Waiting && outcome != RowOutcome::Running;
}

}  // namespace

// One row's run: its stream copied into input, then its converter at work.
struct BatchConversion::Run {
    std::size_t row = 0;
    std::string input;
    std::optional<platform::FileVersion> older;  // what stood at the output before the run
    std::unique_ptr<platform::ChildProcess> converter;
    bool killed = false;  // asked to end by a cancel
};

unsigned DefaultParallelRuns() {
    return platform::ProcessorCount();
}

std::string BatchOutputPath(const std::string& folder, const BatchRow& row,
                            const std::string& extension) {
    return platform::WithTrailingSlash(folder) + row.name + extension;
}

std::vector<std::size_t> ExistingOutputs(const std::string& folder,
                                         const std::vector<BatchRow>& rows,
                                         const std::string& extension) {
    std::vector<std::size_t> existing;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (platform::FileVersionOf(BatchOutputPath(folder, rows[i], extension))) {
            existing.push_back(i);
        }
    }
    return existing;
}

BatchConversion::BatchConversion(BatchSettings settings)
    : settings_(std::move(settings)),
      results_(settings_.rows.size()),
      copier_(settings_.containerPath),
      started_(std::chrono::steady_clock::now()) {
    settings_.parallelRuns = std::max(1U, settings_.parallelRuns);
    platform::ForceDirectories(settings_.outputFolder, kSharedFolderMode);
    outputs_.reserve(settings_.rows.size());
    for (std::size_t i = 0; i < settings_.rows.size(); ++i) {
        outputs_.push_back(BatchOutputPath(settings_.outputFolder, settings_.rows[i],
                                           OutputExtension(settings_.exportOptions)));
        if (settings_.existing == ExistingOutputChoice::SkipExisting &&
            platform::FileVersionOf(outputs_.back())) {
            Settle(i, {RowOutcome::Skipped, ""});
        }
    }

    // A folder of the batch's own, named by the system so that it clashes with no other
    // batch and no player: the streams' files need no names of their own beyond the row.
    const std::string parent = platform::WithTrailingSlash(settings_.temporaryParent);
    platform::ForceDirectories(parent, kPrivateFolderMode);
    temporaryFolder_ = platform::MakeUniqueFolder(parent + "kestrin-batch-");
}

BatchConversion::~BatchConversion() {
    if (!Finished()) {
        Cancel();
        while (Step(platform::ChildProcess::kPumpSlice)) {
        }
    }
    RemoveTemporaryFolder();
}

bool BatchConversion::Finished() const {
    return runs_.empty() && !prepared_ && (cancelled_ || nextRow_ >= settings_.rows.size());
}

bool BatchConversion::Step(std::chrono::milliseconds wait) {
    const bool ended = Advance();
    KillStragglers();
    if (!ended && wait.count() > 0 && !runs_.empty()) {
        if (cancelled_ && !killedOutright_) {
            // Wake up in time to kill the ones that outstay the grace.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                cancelTime_ + kCancelGrace - std::chrono::steady_clock::now());
            wait = std::clamp(left, std::chrono::milliseconds(1), wait);
        }
        std::vector<platform::ChildProcess*> children;
        children.reserve(runs_.size());
        for (const std::unique_ptr<Run>& run : runs_) {
            children.push_back(run->converter.get());
        }
        platform::ChildProcess::WaitForAny(children, wait);
        Advance();
    }
    if (Finished()) {
        RemoveTemporaryFolder();
        return false;
    }
    return true;
}

void BatchConversion::Cancel() {
    if (cancelled_) {
        return;
    }
    cancelled_ = true;
    cancelTime_ = std::chrono::steady_clock::now();
    if (prepared_) {
        platform::DeleteFile(prepared_->input);
        Settle(prepared_->row, {RowOutcome::Cancelled, ""});
        prepared_.reset();
    }
    for (; nextRow_ < settings_.rows.size(); ++nextRow_) {
        if (!IsSettled(results_[nextRow_].outcome)) {
            Settle(nextRow_, {RowOutcome::Cancelled, ""});
        }
    }
    for (const std::unique_ptr<Run>& run : runs_) {
        run->converter->Kill();
        run->killed = true;
    }
}

void BatchConversion::StartRuns() {
    // At most as many attempts as there are places, so that a converter that cannot be started
    // fails the rows a few at a time, between which the owner can show progress or cancel.
    std::size_t attempts = 0;
    while (!cancelled_ && runs_.size() < settings_.parallelRuns &&
           attempts < settings_.parallelRuns) {
        std::unique_ptr<Run> run = prepared_ ? std::move(prepared_) : PrepareRun();
        if (!run && nextRow_ >= settings_.rows.size()) {
            break;
        }
        ++attempts;
        if (run) {
            Launch(std::move(run));
        }
    }
    // The next stream is copied while the converters work, so that a converter that ends
    // is followed by the next one without waiting for the copy.
    if (!cancelled_ && !prepared_ && runs_.size() >= settings_.parallelRuns) {
        prepared_ = PrepareRun();
    }
}

std::unique_ptr<BatchConversion::Run> BatchConversion::PrepareRun() {
    while (nextRow_ < settings_.rows.size()) {
        const std::size_t row = nextRow_++;
        if (IsSettled(results_[row].outcome)) {
            continue;  // skipped
        }
        auto run = std::make_unique<Run>();
        run->row = row;
        run->input = temporaryFolder_ + std::to_string(row + 1) + ".asf";
        const BatchRow& stream = settings_.rows[row];
        try {
            copier_.CopyTo(stream.start, stream.end, run->input);
        } catch (const platform::Error& error) {
            Settle(row, {RowOutcome::Failed, error.what()});
            return nullptr;
        }
        return run;
    }
    return nullptr;
}

void BatchConversion::Launch(std::unique_ptr<Run> run) {
    const std::string& output = outputs_[run->row];
    run->older = platform::FileVersionOf(output);
    // The converter's own argument form, as the convert command starts it: full paths.
    run->converter =
        std::make_unique<platform::ChildProcess>(settings_.converterPath,
                                                 platform::SplitCommandLine(ConverterParameters(
                                                     run->input, output, settings_.exportOptions)),
                                                 std::nullopt);
    if (!run->converter->Started()) {
        platform::DeleteFile(run->input);
        Settle(run->row,
               {RowOutcome::Failed, ConverterFailure(*run->converter, run->input, output)});
        return;
    }
    results_[run->row].outcome = RowOutcome::Running;
    runs_.push_back(std::move(run));
}

bool BatchConversion::Advance() {
    std::vector<std::unique_ptr<Run>> ended;
    for (auto it = runs_.begin(); it != runs_.end();) {
        if ((*it)->converter->Running()) {
            ++it;
            continue;
        }
        ended.push_back(std::move(*it));
        it = runs_.erase(it);
    }
    // The places go to the next streams before the ended runs are looked at, so that no
    // processor waits for that.
    StartRuns();
    for (const std::unique_ptr<Run>& run : ended) {
        Finish(*run);
    }
    if (!ended.empty() && runs_.empty() && killedOutright_) {
        // A converter killed outright could not remove its temporary file beside the output;
        // now that none of ours runs, whatever is left unlocked there belongs to no converter.
        const platform::FileHandle folder = platform::OpenFolder(settings_.outputFolder);
        if (folder.Get() >= 0) {
            sx::RemoveStaleTemporaryFiles(folder.Get());
        }
    }
    return !ended.empty();
}

void BatchConversion::Finish(Run& run) {
    const std::string& output = outputs_[run.row];
    const std::optional<platform::ProcessEnd>& end = run.converter->End();
    const std::optional<platform::FileVersion> now = platform::FileVersionOf(output);
    const bool written = now && now != run.older;
    if (end && end->Succeeded() && written) {
        Settle(run.row,
               {RowOutcome::Converted, ConverterMessage(run.converter->ErrorText(), run.input)});
    } else {
        if (run.killed) {
            Settle(run.row, {RowOutcome::Cancelled, ""});
        } else {
            Settle(run.row,
                   {RowOutcome::Failed, ConverterFailure(*run.converter, run.input, output)});
        }
        // Nothing stood there before the run: what stands there now is a converter's
        // unfinished output, never the user's file.
        if (!run.older && now) {
            platform::DeleteFile(output);
        }
    }
    platform::DeleteFile(run.input);
}

void BatchConversion::Settle(std::size_t row, RowResult result) {
    results_[row] = std::move(result);
    settled_.push_back(row);
}

std::vector<std::size_t> BatchConversion::TakeSettled() {
    std::vector<std::size_t> rows;
    rows.swap(settled_);
    return rows;
}

void BatchConversion::KillStragglers() {
    if (!cancelled_ || killedOutright_ || runs_.empty() ||
        std::chrono::steady_clock::now() < cancelTime_ + kCancelGrace) {
        return;
    }
    for (const std::unique_ptr<Run>& run : runs_) {
        run->converter->KillNow();
    }
    killedOutright_ = true;
}

void BatchConversion::RemoveTemporaryFolder() {
    if (temporaryFolder_.empty()) {
        return;
    }
    // Only the batch's own files are in it; an error here leaves a folder of the user's own
    // temporary files, which is not worth a failure at the end of a batch.
    std::error_code ignored;
    std::filesystem::remove_all(temporaryFolder_, ignored);
    temporaryFolder_.clear();
}

BatchProgress BatchConversion::Progress() const {
    BatchProgress progress;
    progress.total = results_.size();
    for (const RowResult& result : results_) {
        switch (result.outcome) {
            case RowOutcome::Converted:
                ++progress.converted;
                break;
            case RowOutcome::Skipped:
                ++progress.skipped;
                break;
            case RowOutcome::Failed:
                ++progress.failed;
                break;
            case RowOutcome::Cancelled:
                ++progress.cancelled;
                break;
            case RowOutcome::Waiting:
            case RowOutcome::Running:
                break;
        }
    }
    progress.done = progress.converted + progress.skipped + progress.failed + progress.cancelled;
    for (const std::unique_ptr<Run>& run : runs_) {
        progress.running.push_back(run->row);
    }
    progress.elapsed = std::chrono::steady_clock::now() - started_;
    return progress;
}

}  // namespace convert
