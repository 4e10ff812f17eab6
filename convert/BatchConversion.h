#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "convert/StreamCopier.h"
#include "platform/files/FileRoutines.h"
#include "platform/system/ChildProcess.h"

namespace convert {

// One stream of the container to convert: its row name, which names the output, and its bytes.
struct BatchRow {
    std::string name;
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// What to do with outputs that exist already. The caller asks the user before the batch is
// made (a third answer, cancel, makes none).
enum class ExistingOutputChoice {
    OverwriteAll,
    SkipExisting,
};

struct BatchSettings {
    std::string containerPath;
    std::vector<BatchRow> rows;
    std::string outputFolder;  // created when missing
    std::string converterPath;
    // Where the batch makes a folder of its own for the extracted streams, which it removes at
    // its end: the player's temporary folder, or the system's for the command line.
    std::string temporaryParent;
    // The most converters that run at once; 0 counts as 1.
    unsigned parallelRuns = 1;
    ExistingOutputChoice existing = ExistingOutputChoice::SkipExisting;
};

// The number of processors this process may run on, at least 1: the default bound of a batch.
unsigned DefaultParallelRuns();

// What the outputs' names end in.
inline constexpr const char* kOutputExtension = ".wav";

// The output of row in folder: <folder>/<row name>.wav.
std::string BatchOutputPath(const std::string& folder, const BatchRow& row);

// The indices of the rows whose output exists already, for the one question to the user
// before a batch starts.
std::vector<std::size_t> ExistingOutputs(const std::string& folder,
                                         const std::vector<BatchRow>& rows);

enum class RowOutcome {
    Waiting,
    Running,
    Converted,
    Skipped,    // its output existed, and the user chose to keep the existing ones
    Failed,     // reason says why
    Cancelled,  // not converted because the batch was cancelled before or while it ran
};

struct RowResult {
    RowOutcome outcome = RowOutcome::Waiting;
    // Failed: why, in words for the user (the converter's own message where it gave one).
    // Converted: the converter's warning for a stream that it converted only in part (it ends
    // short), or empty.
    std::string reason;
};

struct BatchProgress {
    std::size_t done = 0;  // rows converted, skipped, failed or cancelled
    std::size_t total = 0;
    std::size_t converted = 0;
    std::size_t skipped = 0;
    std::size_t failed = 0;
    std::size_t cancelled = 0;
    std::vector<std::size_t> running;  // the rows whose converter runs now, oldest first
    std::chrono::steady_clock::duration elapsed{};
};

// Converts many streams of one container into a folder, with at most parallelRuns converters
// at once, each on a file of its own that holds the stream's bytes. Nothing here blocks for
// long and nothing runs on another thread: the owner calls Step from its event loop or from a
// plain loop until it returns false, and may call Cancel at any time in between.
//
// Memory stays small whatever the container's size: the streams are copied through one buffer
// of a fixed size (StreamCopier), and nothing of the container is kept. The temporary folder
// holds the copies of at most parallelRuns + 1 streams at once: those being converted, and the
// next one, copied while they run.
//
// Each converter writes a new empty file that the batch makes for it beside the output (the
// batch's own, named after this process), and only once the converter has written it and ended
// well does the batch move it onto the output's name: without overwriting, a file that appeared
// there meanwhile is never replaced (the row counts as skipped). A failed or cancelled run removes
// that own file, and nothing else: whatever stands at the output's name is left alone, however it
// got there. Where a pipe or a device stands at the output's name, the converter writes into it.
// Temporary files of converters that the batch had to kill outright are removed, and so are the
// batch's own files and folders that a batch killed outright left behind.
class BatchConversion {
  public:
    // Opens the container, creates the output folder when missing and makes the batch's own
    // temporary folder, a new one under temporaryParent. Rows whose output exists are marked
    // skipped at once when the settings say so. Throws platform::FolderCreateError or
    // platform::FileOpenError; no converter has run then.
    explicit BatchConversion(BatchSettings settings);
    // A batch that has not finished is cancelled and its converters waited for (briefly: see
    // kCancelGrace), and its temporary folder removed.
    ~BatchConversion();
    BatchConversion(const BatchConversion&) = delete;
    BatchConversion& operator=(const BatchConversion&) = delete;

    // Collects the converters that have ended, starts new ones up to the bound, and when none
    // of them ended meanwhile waits up to wait for one to end (or to write a message), then
    // collects and starts again. False once every row has its outcome and no converter runs;
    // the batch's temporary folder is gone by then.
    bool Step(std::chrono::milliseconds wait);

    // Starts no further converter and asks the running ones to end; rows not yet started are
    // cancelled at once. Those that have not ended after kCancelGrace are killed outright by a
    // later Step. Step goes on being called until it returns false.
    void Cancel();
    static constexpr std::chrono::milliseconds kCancelGrace{2000};

    bool Finished() const;
    BatchProgress Progress() const;
    const std::vector<RowResult>& Results() const { return results_; }
    // The rows that have got their outcome since the last call, in the order they got it (the
    // rows skipped from the start first), for an owner that reports them one by one.
    std::vector<std::size_t> TakeSettled();
    const std::vector<BatchRow>& Rows() const { return settings_.rows; }
    const std::string& OutputPathOf(std::size_t row) const { return outputs_[row]; }

  private:
    struct Run;

    void StartRuns();
    std::unique_ptr<Run> PrepareRun();
    void Launch(std::unique_ptr<Run> run);
    // Collects the converters that have ended, starts the next ones, and tells what became of
    // the ended ones' rows; true when any had ended.
    bool Advance();
    void Finish(Run& run);
    std::string MakeOwnOutput(const std::string& output);
    RowResult MoveIntoPlace(Run& run, RowResult converted);
    void DeleteOwnOutput(Run& run);
    void Settle(std::size_t row, RowResult result);
    void KillStragglers();
    void RemoveTemporaryFolder();

    BatchSettings settings_;
    std::vector<std::string> outputs_;
    std::vector<RowResult> results_;
    StreamCopier copier_;
    std::vector<std::size_t> settled_;  // rows not yet taken by TakeSettled
    std::string temporaryFolder_;       // ends in '/'
    std::vector<std::unique_ptr<Run>> runs_;
    std::unique_ptr<Run> prepared_;  // the next run, its stream copied, its converter not started
    std::size_t nextRow_ = 0;
    bool cancelled_ = false;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point cancelTime_;
    bool killedOutright_ = false;
    std::uint64_t ownOutputs_ = 0;  // own outputs made so far, which number their names
};

}  // namespace convert
