#include "convert/BatchConversion.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "convert/ConverterFailure.h"
#include "convert/ConverterLaunch.h"
#include "platform/files/Errors.h"
#include "platform/files/FolderTree.h"
#include "platform/files/Leftovers.h"
#include "platform/system/ParameterText.h"
#include "platform/system/ThisProcess.h"
#include "sx/program/TemporaryFile.h"

namespace convert {

namespace {

using Clock = std::chrono::steady_clock;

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

// The rows of a list known beforehand, one after another.
class RowList final : public BatchRowSource {
  public:
    explicit RowList(const std::vector<BatchRow>& rows) : rows_(rows) {}
    bool Next(BatchRow& row) override {
        if (next_ >= rows_.size()) {
            return false;
        }
        row = rows_[next_++];
        return true;
    }
    bool Ended() const override { return next_ >= rows_.size(); }

  private:
    const std::vector<BatchRow>& rows_;
    std::size_t next_ = 0;
};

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

// One row's run: its stream copied into input, then its converter at work.
struct BatchConversion::Run {
    std::size_t index = 0;
    BatchRow row;
    std::string output;
    std::string input;
    std::unique_ptr<StreamCopy> copy;  // while the stream is being copied into input
    // What the converter writes: an empty file that the batch made for it beside the output,
    // moved onto the output's name once written; or, where a pipe or a device stands at that
    // name, the name itself, which the converter writes into and never replaces.
    std::string target;
    std::optional<platform::FileVersion> before;  // the target's version before the converter ran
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
        if (platform::IsPlaceInside(rows[i].name + extension) &&
            platform::FileVersionOf(BatchOutputPath(folder, rows[i], extension))) {
            existing.push_back(i);
        }
    }
    return existing;
}

BatchConversion::BatchConversion(BatchSettings settings)
    : BatchConversion(std::move(settings), nullptr) {}

BatchConversion::BatchConversion(BatchSettings settings, std::unique_ptr<BatchRowSource> source)
    : settings_(std::move(settings)),
      source_(std::move(source)),
      listed_(source_ == nullptr),
      started_(Clock::now()) {
    if (!settings_.containerPath.empty()) {
        copier_ = std::make_unique<StreamCopier>(settings_.containerPath);
        copierPath_ = settings_.containerPath;
    }
    if (listed_) {
        source_ = std::make_unique<RowList>(settings_.rows);
        results_.resize(settings_.rows.size());
    }
    settings_.parallelRuns = std::max(1U, settings_.parallelRuns);
    platform::ForceDirectories(settings_.outputFolder, kSharedFolderMode);
    platform::RemoveLeftovers(settings_.outputFolder, kOwnOutputPrefix);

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
    return runs_.empty() && !prepared_ && (cancelling_ || source_->Ended());
}

bool BatchConversion::Step(std::chrono::milliseconds wait) {
    const bool ended = Advance(Clock::now() + kWorkSlice);
    KillStragglers();
    if (!ended && wait.count() > 0 && !runs_.empty() && OnlyWaiting()) {
        if (cancelling_ && !killedOutright_) {
            // Wake up in time to kill the ones that outstay the grace.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                cancelTime_ + kCancelGrace - Clock::now());
            wait = std::clamp(left, std::chrono::milliseconds(1), wait);
        }
        std::vector<platform::ChildProcess*> children;
        children.reserve(runs_.size());
        for (const std::unique_ptr<Run>& run : runs_) {
            children.push_back(run->converter.get());
        }
        platform::ChildProcess::WaitForAny(children, wait);
        Advance(Clock::now() + kWorkSlice);
    }
    if (Finished()) {
        RemoveTemporaryFolder();
        return false;
    }
    return true;
}

bool BatchConversion::OnlyWaiting() const {
    if (cancelling_) {
        return true;
    }
    if (prepared_) {
        return !prepared_->copy && runs_.size() >= settings_.parallelRuns;
    }
    return source_->Ended();
}

void BatchConversion::Cancel() {
    if (cancelling_) {
        return;
    }
    cancelling_ = true;
    cancelTime_ = Clock::now();
    if (prepared_) {
        prepared_->copy.reset();  // removes what it had copied
        platform::DeleteFile(prepared_->input);
        Settle(*prepared_, {RowOutcome::Cancelled, ""});
        prepared_.reset();
    }
    // The rows of a list that were never started count as cancelled; a scan is not read on.
    BatchRow row;
    while (listed_ && source_->Next(row)) {
        const std::size_t index = taken_++;
        Settle(
            index, row,
            BatchOutputPath(settings_.outputFolder, row, OutputExtension(settings_.exportOptions)),
            {RowOutcome::Cancelled, ""});
    }
    for (const std::unique_ptr<Run>& run : runs_) {
        run->converter->Kill();
        run->killed = true;
    }
}

void BatchConversion::Fill(Clock::time_point deadline) {
    // The next stream is copied while the converters work, so that a converter that ends is
    // followed by the next one without waiting for the copy.
    while (!cancelling_ && Clock::now() < deadline) {
        if (!prepared_) {
            prepared_ = TakeRow();
            if (!prepared_ && source_->Ended()) {
                return;
            }
        } else if (prepared_->copy) {
            if (!CopyStream(*prepared_, deadline)) {
                prepared_.reset();
            }
        } else if (runs_.size() < settings_.parallelRuns) {
            Launch(std::move(prepared_));
        } else {
            return;
        }
    }
}

std::unique_ptr<BatchConversion::Run> BatchConversion::TakeRow() {
    BatchRow row;
    if (!source_->Next(row)) {
        return nullptr;
    }
    const std::size_t index = taken_++;
    const std::string output =
        BatchOutputPath(settings_.outputFolder, row, OutputExtension(settings_.exportOptions));
    // Before the output is looked at: a name that leads out of the folder is never used.
    try {
        PrepareFolderOf(row, output);
    } catch (const platform::Error& error) {
        Settle(index, row, output, {RowOutcome::Failed, error.what()});
        return nullptr;
    }
    // Looked at when the row's turn comes, so that a file that appeared since the batch began
    // is skipped as well.
    if (settings_.existing == ExistingOutputChoice::SkipExisting &&
        platform::FileVersionOf(output)) {
        Settle(index, row, output, {RowOutcome::Skipped, ""});
        return nullptr;
    }
    auto run = std::make_unique<Run>();
    run->index = index;
    run->row = std::move(row);
    run->output = output;
    run->input = temporaryFolder_ + std::to_string(index + 1) + ".asf";
    try {
        run->copy = CopierFor(run->row).Begin(run->row.start, run->row.end, run->input);
    } catch (const platform::Error& error) {
        Settle(*run, {RowOutcome::Failed, error.what()});
        return nullptr;
    }
    return run;
}

StreamCopier& BatchConversion::CopierFor(const BatchRow& row) {
    const std::string& path = row.container ? *row.container : settings_.containerPath;
    // Rows come file after file: the copier changes only when the file does. No copy of the
    // copier before is under way then (the prepared run's copy is complete or gone).
    if (!copier_ || path != copierPath_) {
        copier_.reset();
        copierPath_ = path;
        copier_ = std::make_unique<StreamCopier>(path);
    }
    return *copier_;
}

void BatchConversion::PrepareFolderOf(const BatchRow& row, const std::string& output) {
    platform::MakeFoldersInside(settings_.outputFolder,
                                row.name + OutputExtension(settings_.exportOptions),
                                kSharedFolderMode);
    const std::string folder = platform::ExtractFilePath(output);
    if (folder != platform::WithTrailingSlash(settings_.outputFolder) &&
        subfolders_.insert(folder).second) {
        platform::RemoveLeftovers(folder, kOwnOutputPrefix);
    }
}

bool BatchConversion::CopyStream(Run& run, Clock::time_point deadline) {
    try {
        if (run.copy->Continue([deadline] { return Clock::now() >= deadline; })) {
            run.copy.reset();
        }
        return true;
    } catch (const platform::Error& error) {
        run.copy.reset();
        Settle(run, {RowOutcome::Failed, error.what()});
        return false;
    }
}

std::string BatchConversion::MakeOwnOutput(const std::string& output) {
    const std::string folder = platform::ExtractFilePath(output);
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        const std::string path =
            folder +
            platform::LeftoverName(kOwnOutputPrefix, "-" + std::to_string(++ownOutputs_) +
                                                         OutputExtension(settings_.exportOptions));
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
    try {
        run->target = WrittenInPlace(run->output) ? run->output : MakeOwnOutput(run->output);
    } catch (const platform::FileCreateError& error) {
        platform::DeleteFile(run->input);
        Settle(*run, {RowOutcome::Failed, error.what()});
        return;
    }
    run->before = platform::FileVersionOf(run->target);
    // The converter's own argument form, as the convert command starts it: full paths, with the
    // export options' format and loop options.
    run->converter = std::make_unique<platform::ChildProcess>(
        settings_.converterPath,
        platform::SplitCommandLine(
            ConverterParameters(run->input, run->target, settings_.exportOptions)),
        std::nullopt);
    if (!run->converter->Started()) {
        DeleteOwnOutput(*run);
        platform::DeleteFile(run->input);
        Settle(*run,
               {RowOutcome::Failed, ConverterFailure(*run->converter, run->input, run->output)});
        return;
    }
    if (listed_) {
        results_[run->index].outcome = RowOutcome::Running;
    }
    runs_.push_back(std::move(run));
}

bool BatchConversion::Advance(Clock::time_point deadline) {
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
    Fill(deadline);
    for (const std::unique_ptr<Run>& run : ended) {
        Finish(*run);
    }
    if (!ended.empty() && runs_.empty() && killedOutright_) {
        // A converter killed outright could not remove its temporary file beside the output;
        // now that none of ours runs, whatever is left unlocked there belongs to no converter.
        const auto removeStale = [](const std::string& path) {
            const platform::FileHandle folder = platform::OpenFolder(path);
            if (folder.Get() >= 0) {
                sx::RemoveStaleTemporaryFiles(folder.Get());
            }
        };
        removeStale(settings_.outputFolder);
        for (const std::string& subfolder : subfolders_) {
            removeStale(subfolder);
        }
    }
    return !ended.empty();
}

void BatchConversion::Finish(Run& run) {
    const std::optional<platform::ProcessEnd>& end = run.converter->End();
    const bool own = run.target != run.output;
    // Into a pipe or a device the converter writes nothing that could be looked at afterwards.
    const bool written = !own || platform::FileVersionOf(run.target) != run.before;
    if (end && end->Succeeded() && written) {
        RowResult result{RowOutcome::Converted,
                         ConverterMessage(run.converter->ErrorText(), run.input)};
        if (own) {
            result = MoveIntoPlace(run, std::move(result));
        }
        Settle(run, std::move(result));
    } else if (run.killed) {
        Settle(run, {RowOutcome::Cancelled, ""});
    } else {
        Settle(run, {RowOutcome::Failed,
                     NamingTheOutput(ConverterFailure(*run.converter, run.input, run.output),
                                     run.target, run.output)});
    }
    // Only the batch's own file is ever removed, never what stands at the output's name: that
    // may be another program's (or another batch's) finished file by now.
    DeleteOwnOutput(run);
    platform::DeleteFile(run.input);
}

RowResult BatchConversion::MoveIntoPlace(Run& run, RowResult converted) {
    // Skipping existing outputs holds to the end: one that appeared while the converter ran
    // (another program's, the user's) stays, and the row counts as skipped.
    const platform::ExistingTarget existing =
        settings_.existing == ExistingOutputChoice::SkipExisting
            ? platform::ExistingTarget::Keep
            : platform::ExistingTarget::Replace;
    try {
        if (!platform::MoveIntoPlace(run.target, run.output, existing)) {
            return {RowOutcome::Skipped, ""};
        }
    } catch (const platform::FileCreateError& error) {
        return {RowOutcome::Failed, error.what()};
    }
    run.target.clear();
    return converted;
}

void BatchConversion::DeleteOwnOutput(Run& run) {
    if (!run.target.empty() && run.target != run.output) {
        platform::DeleteFile(run.target);
    }
}

void BatchConversion::Settle(const Run& run, RowResult result) {
    Settle(run.index, run.row, run.output, std::move(result));
}

void BatchConversion::Settle(std::size_t index, const BatchRow& row, const std::string& output,
                             RowResult result) {
    switch (result.outcome) {
        case RowOutcome::Converted:
            ++converted_;
            break;
        case RowOutcome::Skipped:
            ++skipped_;
            break;
        case RowOutcome::Failed:
            ++failed_;
            break;
        case RowOutcome::Cancelled:
            ++cancelled_;
            break;
        case RowOutcome::Waiting:
        case RowOutcome::Running:
            break;
    }
    if (listed_) {
        results_[index] = result;
    }
    settled_.push_back({index, row, output, std::move(result)});
}

std::vector<SettledRow> BatchConversion::TakeSettled() {
    std::vector<SettledRow> rows;
    rows.swap(settled_);
    return rows;
}

std::string BatchConversion::OutputPathOf(std::size_t row) const {
    return BatchOutputPath(settings_.outputFolder, settings_.rows.at(row),
                           OutputExtension(settings_.exportOptions));
}

void BatchConversion::KillStragglers() {
    if (!cancelling_ || killedOutright_ || runs_.empty() ||
        Clock::now() < cancelTime_ + kCancelGrace) {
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
    progress.total = listed_ ? settings_.rows.size() : taken_;
    progress.allFound = listed_ || source_->Ended();
    progress.converted = converted_;
    progress.skipped = skipped_;
    progress.failed = failed_;
    progress.cancelled = cancelled_;
    progress.done = converted_ + skipped_ + failed_ + cancelled_;
    for (const std::unique_ptr<Run>& run : runs_) {
        progress.running.push_back(run->index);
    }
    if (!runs_.empty()) {
        progress.runningName = runs_.front()->row.name;
    }
    progress.elapsed = Clock::now() - started_;
    return progress;
}

}  // namespace convert
