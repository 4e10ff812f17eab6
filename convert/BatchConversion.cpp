#include "convert/BatchConversion.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "convert/ConverterFailure.h"
#include "convert/ConverterLaunch.h"
#include "platform/files/Errors.h"
#include "platform/files/Leftovers.h"
#include "platform/system/ParameterText.h"
#include "platform/system/ThisProcess.h"
#include "sx/program/TemporaryFile.h"

namespace convert {

namespace {

constexpr unsigned kPrivateFolderMode = 0700;
constexpr unsigned kSharedFolderMode = 0777;
constexpr unsigned kNewFileMode = 0666;

// The batch's own folder for the streams' copies, under the temporary parent, and its own files
// beside the outputs, which the converters write and the batch moves onto the outputs' names.
// Both names carry the process's id, so that a later batch removes what one that was killed
// outright left behind.
constexpr std::string_view kFolderPrefix = "kestrin-batch-";
constexpr std::string_view kOwnOutputPrefix = ".kestrin-batch-";
// Attempts at a free name for an own output; the names of one process never clash but with a
// leftover of an ended process of the same id.
constexpr int kNameAttempts = 100;

bool IsSettled(RowOutcome outcome) {
    return outcome != RowOutcome::Waiting && outcome != RowOutcome::Running;
}

}  // namespace

// One row's run: its stream copied into input, then its converter at work.
struct BatchConversion::Run {
    std::size_t row = 0;
    std::string input;
    // What the converter writes: an empty file that the batch made for it beside the output,
    // moved onto the output's name once written; or, where a pipe or a device stands at that
    // name, the name itself, which the converter writes into and never replaces.
    std::string target;
    std::optional<platform::FileVersion> before;  // the target's version before the converter ran
    std::unique_ptr<platform::ChildProcess> converter;
    bool killed = false;  // asked to end by a cancel
};

namespace {

// The converter's messages name the file it was given; the user knows the row's output.
std::string NamingTheOutput(std::string text, const std::string& target,
                            const std::string& output) {
    const std::string given = "\"" + target + "\"";
    for (std::size_t at = text.find(given); at != std::string::npos;
         at = text.find(given, at + output.size() + 2)) {
        text.replace(at, given.size(), "\"" + output + "\"");
    }
    return text;
}

// Where a pipe or a device (or anything else that the converter would not replace) stands at
// the output name, the converter gets that name itself, as the convert command gives it.
bool WrittenInPlace(const std::string& output) {
    const platform::FileKind kind = platform::KindOfFile(output);
    return kind != platform::FileKind::Regular && kind != platform::FileKind::Unknown;
}

}  // namespace

unsigned DefaultParallelRuns() {
    return platform::ProcessorCount();
}

std::string BatchOutputPath(const std::string& folder, const BatchRow& row) {
    return platform::WithTrailingSlash(folder) + row.name + kOutputExtension;
}

std::vector<std::size_t> ExistingOutputs(const std::string& folder,
                                         const std::vector<BatchRow>& rows) {
    std::vector<std::size_t> existing;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (platform::FileVersionOf(BatchOutputPath(folder, rows[i]))) {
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
    platform::RemoveLeftovers(settings_.outputFolder, kOwnOutputPrefix);
    outputs_.reserve(settings_.rows.size());
    for (std::size_t i = 0; i < settings_.rows.size(); ++i) {
        outputs_.push_back(BatchOutputPath(settings_.outputFolder, settings_.rows[i]));
        if (settings_.existing == ExistingOutputChoice::SkipExisting &&
            platform::FileVersionOf(outputs_.back())) {
            Settle(i, {RowOutcome::Skipped, ""});
        }
    }

    // A folder of the batch's own, named by the system so that it clashes with no other
    // batch and no player: the streams' files need no names of their own beyond the row.
    const std::string parent = platform::WithTrailingSlash(settings_.temporaryParent);
    platform::ForceDirectories(parent, kPrivateFolderMode);
    platform::RemoveLeftovers(parent, kFolderPrefix);
    temporaryFolder_ =
        platform::MakeUniqueFolder(parent + platform::LeftoverName(kFolderPrefix, "-"));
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

std::string BatchConversion::MakeOwnOutput(const std::string& output) {
    const std::string folder = platform::ExtractFilePath(output);
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        const std::string path =
            folder + platform::LeftoverName(kOwnOutputPrefix,
                                            "-" + std::to_string(++ownOutputs_) + kOutputExtension);
        try {
            platform::CreateNewFile(path, kNewFileMode);
            return path;
        } catch (const platform::FileCreateError& failure) {
            error = failure.SystemError();
        }
    }
    throw platform::FileCreateError(output, error);
}

void BatchConversion::Launch(std::unique_ptr<Run> run) {
    const std::string& output = outputs_[run->row];
    try {
        run->target = WrittenInPlace(output) ? output : MakeOwnOutput(output);
    } catch (const platform::FileCreateError& error) {
        platform::DeleteFile(run->input);
        Settle(run->row, {RowOutcome::Failed, error.what()});
        return;
    }
    run->before = platform::FileVersionOf(run->target);
    // The converter's own argument form, as the convert command starts it: full paths.
    run->converter = std::make_unique<platform::ChildProcess>(
        settings_.converterPath,
        platform::SplitCommandLine(ConverterParameters(run->input, run->target)), std::nullopt);
    if (!run->converter->Started()) {
        DeleteOwnOutput(*run);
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
    const bool own = run.target != output;
    // Into a pipe or a device the converter writes nothing that could be looked at afterwards.
    const bool written = !own || platform::FileVersionOf(run.target) != run.before;
    if (end && end->Succeeded() && written) {
        RowResult result{RowOutcome::Converted,
                         ConverterMessage(run.converter->ErrorText(), run.input)};
        if (own) {
            result = MoveIntoPlace(run, std::move(result));
        }
        Settle(run.row, std::move(result));
    } else if (run.killed) {
        Settle(run.row, {RowOutcome::Cancelled, ""});
    } else {
        Settle(run.row, {RowOutcome::Failed,
                         NamingTheOutput(ConverterFailure(*run.converter, run.input, output),
                                         run.target, output)});
    }
    // Only the batch's own file is ever removed, never what stands at the output's name: that
    // may be another program's (or another batch's) finished file by now.
    DeleteOwnOutput(run);
    platform::DeleteFile(run.input);
}

RowResult BatchConversion::MoveIntoPlace(Run& run, RowResult converted) {
    const std::string& output = outputs_[run.row];
    // Skipping existing outputs holds to the end: one that appeared while the converter ran
    // (another program's, the user's) stays, and the row counts as skipped.
    const platform::ExistingTarget existing =
        settings_.existing == ExistingOutputChoice::SkipExisting
            ? platform::ExistingTarget::Keep
            : platform::ExistingTarget::Replace;
    try {
        if (!platform::MoveIntoPlace(run.target, output, existing)) {
            return {RowOutcome::Skipped, ""};
        }
    } catch (const platform::FileCreateError& error) {
        return {RowOutcome::Failed, error.what()};
    }
    run.target.clear();
    return converted;
}

void BatchConversion::DeleteOwnOutput(Run& run) {
    if (!run.target.empty() && run.target != outputs_[run.row]) {
        platform::DeleteFile(run.target);
    }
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
