#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "convert/ExportOptions.h"
#include "convert/StreamCopier.h"
#include "platform/files/FileRoutines.h"
#include "platform/system/ChildProcess.h"

namespace convert {

// One stream to convert: its row name, which names the output, and its bytes. The name of a
// row of a folder's file holds the file's path below the folder ("sub/music.big1.asf"), and its
// output goes into the same subfolders of the output folder.
struct BatchRow {
    std::string name;
    std::int64_t start = 0;
    std::int64_t end = 0;
    // The file that holds the stream, shared by the rows of one file; none for the settings'
    // containerPath.
    std::shared_ptr<const std::string> container = nullptr;
};

// Where a batch takes its rows from, one at a time as it has room for them, so that the rows need
// not all be known, nor held, before the first converter starts: a list known beforehand, or a
// scan that finds them as it reads the container.
class BatchRowSource {
  public:
    virtual ~BatchRowSource() = default;
    // Puts the next row into row and answers true; or answers false when none is ready yet or
    // none is left (Ended). Each call does a bounded piece of work, such as reading one block of
    // a container, so that the batch can look at the clock between calls.
    virtual bool Next(BatchRow& row) = 0;
    // True once every row has been given.
    virtual bool Ended() const = 0;
};

// What to do with outputs that exist already. The caller asks the user before the batch is
// made (a third answer, cancel, makes none).
enum class ExistingOutputChoice {
    OverwriteAll,
    SkipExisting,
};

// What the outputs' names end in, unless the settings say otherwise.
inline constexpr const char* kOutputExtension = ".wav";

struct BatchSettings {
    // The container of the rows that name none of their own; may be empty when every row does.
    std::string containerPath;
    // The rows, when they are known beforehand (the window's list). A batch made with a
    // BatchRowSource takes its rows from that instead.
    std::vector<BatchRow> rows;
    std::string outputFolder;  // created when missing
    std::string converterPath;
    // Where the batch makes a folder of its own for the extracted streams, which it removes at
    // its end: the player's temporary folder, or the system's for the command line.
    std::string temporaryParent;
    // The most converters that run at once; 0 counts as 1.
    unsigned parallelRuns = 1;
    ExistingOutputChoice existing = ExistingOutputChoice::SkipExisting;
    // The outputs' format and what the converter is asked to do with them; the outputs' names
    // end in the format's extension after the row's name.
    ExportOptions exportOptions{};
};

// The number of processors this process may run on, at least 1: the default bound of a batch.
unsigned DefaultParallelRuns();

// The output of row in folder: <folder>/<row name><extension>. A row name that is no place inside
// the folder (platform::IsPlaceInside: "..", an absolute path) fails its row instead of being
// written.
std::string BatchOutputPath(const std::string& folder, const BatchRow& row,
                            const std::string& extension = kOutputExtension);

// The indices of the rows whose output exists already, for the one question to the user
// before a batch starts; rows whose names lead out of the folder are not looked at.
std::vector<std::size_t> ExistingOutputs(const std::string& folder,
                                         const std::vector<BatchRow>& rows,
                                         const std::string& extension = kOutputExtension);

enum class RowOutcome {
    Waiting,
    Running,
    Converted,
    Skipped,    // its output existed (or appeared), and the user chose to keep the existing ones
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

// A row that has got its outcome, as TakeSettled hands it out.
struct SettledRow {
    std::size_t index = 0;  // the row's place: 0 for the first one the batch took
    BatchRow row;
    std::string output;  // the output's path
    RowResult result;
};

struct BatchProgress {
    std::size_t done = 0;  // rows converted, skipped, failed or cancelled
    // The rows known so far: all of them once allFound, which a batch from a list is at once and
    // one from a scan once the scan has ended.
    std::size_t total = 0;
    bool allFound = true;
    std::size_t converted = 0;
    std::size_t skipped = 0;
    std::size_t failed = 0;
    std::size_t cancelled = 0;
    std::vector<std::size_t> running;  // the rows whose converter runs now, oldest first
    std::string runningName;           // the name of the first of them; empty when none runs
    std::chrono::steady_clock::duration elapsed{};
};

// Converts many streams of one container into a folder, with at most parallelRuns converters
// at once, each on a file of its own that holds the stream's bytes. Nothing here blocks for
// long and nothing runs on another thread: the owner calls Step from its event loop or from a
// plain loop until it returns false, and may call Cancel at any time in between.
//
// Memory stays small whatever the container's size and whatever its number of streams: the rows
// are taken from their source only as places come free (the converters that run, and one more
// whose stream is copied meanwhile), the streams are copied piece by piece (StreamCopier), a
// little in each step, and a batch from a source keeps nothing of a row once it has handed out
// its outcome. The temporary folder holds the copies of at most parallelRuns + 1 streams.
//
// The streams of several files (rows that name their containers) are copied from one open file
// at a time, the next opened when a row of another comes; a file that cannot be opened fails its
// rows. An output in subfolders gets them made when its row comes, never through a symbolic link
// (platform::MakeFoldersInside), so that nothing is written outside the output folder.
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
    // A batch of settings.rows, whose results it keeps (Results()). Opens the container (when
    // settings name one), creates the output folder when missing and makes the batch's own
    // temporary folder, a new one under temporaryParent. Throws platform::FolderCreateError or
    // platform::FileOpenError; no converter has run then.
    explicit BatchConversion(BatchSettings settings);
    // A batch of the rows that source gives, as it gives them; settings.rows is not looked at.
    // Nothing of a row is kept once TakeSettled has handed out its outcome. Throws as above.
    BatchConversion(BatchSettings settings, std::unique_ptr<BatchRowSource> source);
    // A batch that has not finished is cancelled and its converters waited for (briefly: see
    // kCancelGrace), and its temporary folder removed.
    ~BatchConversion();
    BatchConversion(const BatchConversion&) = delete;
    BatchConversion& operator=(const BatchConversion&) = delete;

    // Collects the converters that have ended, takes rows and copies streams for a slice of at
    // most kWorkSlice, starts converters up to the bound, and, when none of them ended and
    // nothing else is left to do meanwhile, waits up to wait for one to end (or to write a
    // message), then collects and starts again. False once every row has its outcome and no
    // converter runs; the batch's temporary folder is gone by then.
    bool Step(std::chrono::milliseconds wait);
    static constexpr std::chrono::milliseconds kWorkSlice{20};

    // Starts no further converter and asks the running ones to end; rows of a list not yet
    // started are cancelled at once, and a source is asked for no more rows. Those that have
    // not ended after kCancelGrace are killed outright by a later Step. Step goes on being
    // called until it returns false.
    void Cancel();
    static constexpr std::chrono::milliseconds kCancelGrace{2000};

    bool Finished() const;
    BatchProgress Progress() const;
    // The result of each row of settings.rows, in their order; empty for a batch from a source.
    const std::vector<RowResult>& Results() const { return results_; }
    // The rows that have got their outcome since the last call, in the order they got it, for an
    // owner that reports them one by one.
    std::vector<SettledRow> TakeSettled();
    const std::vector<BatchRow>& Rows() const { return settings_.rows; }
    std::string OutputPathOf(std::size_t row) const;

  private:
    struct Run;

    // The copier of the row's container, opened when another file's row comes; throws
    // platform::FileOpenError.
    StreamCopier& CopierFor(const BatchRow& row);
    // Makes the subfolders of the output's path inside the output folder, and removes there what
    // killed batches left, the first time; throws as platform::MakeFoldersInside does.
    void PrepareFolderOf(const BatchRow& row, const std::string& output);
    // Takes rows, copies their streams and starts converters until every place is taken and the
    // next run is ready, the source has no row ready, or the deadline has passed.
    void Fill(std::chrono::steady_clock::time_point deadline);
    // A run for the next row of the source, its stream's copy begun; nothing when the source had
    // none ready or the row got its outcome at once (skipped, or its copy failed).
    std::unique_ptr<Run> TakeRow();
    // Goes on with the prepared run's copy until the deadline; false when the copy failed (the
    // row has its outcome then).
    bool CopyStream(Run& run, std::chrono::steady_clock::time_point deadline);
    void Launch(std::unique_ptr<Run> run);
    // Collects the converters that have ended, starts the next ones, and tells what became of
    // the ended ones' rows; true when any had ended.
    bool Advance(std::chrono::steady_clock::time_point deadline);
    // True when nothing is left to do but wait for a converter to end.
    bool OnlyWaiting() const;
    void Finish(Run& run);
    std::string MakeOwnOutput(const std::string& output);
    RowResult MoveIntoPlace(Run& run, RowResult converted);
    void DeleteOwnOutput(Run& run);
    void Settle(std::size_t index, const BatchRow& row, const std::string& output,
                RowResult result);
    void Settle(const Run& run, RowResult result);
    void KillStragglers();
    void RemoveTemporaryFolder();

    BatchSettings settings_;
    std::unique_ptr<BatchRowSource> source_;
    bool listed_;  // the rows are settings_.rows, and their results are kept
    std::vector<RowResult> results_;
    // The open container that streams are copied from, and its path.
    std::unique_ptr<StreamCopier> copier_;
    std::string copierPath_;
    // The output folder's subfolders that rows have been written into.
    std::set<std::string> subfolders_;
    std::vector<SettledRow> settled_;  // rows not yet taken by TakeSettled
    std::string temporaryFolder_;      // ends in '/'
    std::vector<std::unique_ptr<Run>> runs_;
    std::unique_ptr<Run> prepared_;  // the next run: its stream copied, or being copied
    std::size_t taken_ = 0;          // rows taken from the source so far
    std::size_t converted_ = 0;
    std::size_t skipped_ = 0;
    std::size_t failed_ = 0;
    std::size_t cancelled_ = 0;
    bool cancelling_ = false;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point cancelTime_;
    bool killedOutright_ = false;
    std::uint64_t ownOutputs_ = 0;  // own outputs made so far, which number their names
};

}  // namespace convert
