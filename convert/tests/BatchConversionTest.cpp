// The batch conversion into a folder with the stand-in converter, which can fail, crash, write
// nothing or hold its output open per stream, so that the bound, the outcomes and a cancel can
// be watched without relying on timing.
#include "convert/BatchConversion.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/FailureText.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/StandIn.h"
#include "tests/support/StandInWav.h"
#include "tests/support/WaitUntil.h"

namespace {

using convert::BatchConversion;
using convert::BatchRow;
using convert::ExistingOutputChoice;
using convert::RowOutcome;
using testsupport::ReadFile;

// A source of kRows rows of the one stream, row1, row2..., that counts what it has given.
class CountedRows final : public convert::BatchRowSource {
  public:
    // Each call to Next hands out one more row, so after the hundredth it returns false and Ended
    // turns true; the test reads given to see how far ahead of the converters the batch has
    // pulled.
    static constexpr std::size_t kRows = 100;

    explicit CountedRows(const BatchRow& row) : row_(row) {}
    bool Next(BatchRow& row) override {
        if (given >= kRows) {
            return false;
        }
        row = row_;
        // Names run row1, row2 and on, because given is incremented before it is used; the first
        // row is therefore "row1", which matches settled.index + 1 in the test below.
        row.name = "row" + std::to_string(++given);
        return true;
    }
    bool Ended() const override { return given >= kRows; }

    std::size_t given = 0;

  private:
    BatchRow row_;
};

// The members are initialised in declaration order, so scratch_ exists before programFolder_,
// containerPath_ and the other paths that are built from it, and programFolder_ exists before
// converterPath_.
class BatchConversionTest : public ::testing::Test {
  protected:
    // Writes a container of these streams, with filler before, between and after them, and
    // lists them as rows "box.dat1.asf", "box.dat2.asf"...
    void MakeContainer(const std::vector<std::string>& streams) {
        // Each stream sits between filler, and every row's range runs from the stream's first byte
        // to just past its last. For {"first stream", "second"}, the 6 bytes of "filler" put row 1
        // at [6, 18), "--" brings the offset to 20, and row 2 lands at [20, 26).
        std::string bytes = "filler";
        // rows_ and streams_ are replaced on every call, so a test that calls MakeContainer again
        // starts from fresh rows; any rows a test adds afterwards get no entry in streams_.
        rows_.clear();
        streams_ = streams;
        for (std::size_t i = 0; i < streams.size(); ++i) {
            const auto start = static_cast<std::int64_t>(bytes.size());
            bytes += streams[i];
            rows_.push_back({"box.dat" + std::to_string(i + 1) + ".asf", start,
                             static_cast<std::int64_t>(bytes.size())});
            bytes += "--";
        }
        testsupport::WriteFile(containerPath_, bytes);
    }

    // parallelRuns is the batch's bound on converters running at once. Rows whose output already
    // exists are skipped unless the caller asks for OverwriteAll.
    convert::BatchSettings Settings(
        unsigned parallelRuns,
        ExistingOutputChoice existing = ExistingOutputChoice::SkipExisting) const {
        return {containerPath_,   rows_,        outputFolder_, converterPath_,
                temporaryParent_, parallelRuns, existing};
    }

    // Step waits up to 50 ms and returns false once the batch has nothing left to do. The loop
    // therefore ends only when every row has settled.
    static void RunToEnd(BatchConversion& batch) {
        while (batch.Step(std::chrono::milliseconds(50))) {
        }
    }

    // row indexes rows_ without a check, so it must be below rows_.size(). The name keeps its
    // ".asf", so row 0 becomes "box.dat1.asf.wav".
    std::string Output(std::size_t row) const { return outputFolder_ + rows_[row].name + ".wav"; }

    // How many files in the output folder the converters have begun to write.
    std::size_t OutputsBegun() const {
        // Only non-empty files count, because the batch creates each output empty before its
        // converter runs (run.outputExisted below). A file that has been started but holds nothing
        // yet would be miscounted otherwise.
        std::size_t count = 0;
        if (testsupport::Exists(outputFolder_)) {
            for (const std::string& name : testsupport::DirectoryEntries(outputFolder_)) {
                count += std::filesystem::file_size(outputFolder_ + name) > 0 ? 1 : 0;
            }
        }
        return count;
    }

    testsupport::ScratchDirectory scratch_;
    // StandIn places its sx.exe, its standin.pid list of started converters and its
    // standin.release file in this folder.
    const testsupport::ScratchDirectory programFolder_{scratch_.Path()};
    const std::string containerPath_ = scratch_ / "box.dat";
    const std::string outputFolder_ = scratch_ / "out/";
    const std::string temporaryParent_ = scratch_ / "tmp/";
    const std::string converterPath_ = programFolder_ / "sx.exe";
    std::vector<BatchRow> rows_;
    std::vector<std::string> streams_;
};

TEST_F(BatchConversionTest, ConvertsEveryStreamIntoTheFolderAndLeavesNoTemporaryFile) {
    const testsupport::StandIn standIn(programFolder_.Path(), "wav");
    MakeContainer({"first stream", "second", "third stream bytes", "4", "fifth"});
    BatchConversion batch(Settings(2));
    RunToEnd(batch);

    for (std::size_t i = 0; i < rows_.size(); ++i) {
        SCOPED_TRACE(rows_[i].name);
        // A converted row carries an empty reason. Each output must equal what StandInWavFor gives
        // for that row's own stream, which shows that every converter read its own byte range.
        EXPECT_EQ(batch.Results()[i].outcome, RowOutcome::Converted);
        EXPECT_EQ(batch.Results()[i].reason, "");
        EXPECT_EQ(ReadFile(Output(i)), testsupport::StandInWavFor(streams_[i]));
    }
    const convert::BatchProgress progress = batch.Progress();
    EXPECT_EQ(progress.done, 5U);
    EXPECT_EQ(progress.total, 5U);
    EXPECT_EQ(progress.converted, 5U);
    EXPECT_TRUE(progress.running.empty());
    // Each converter got its own input in the batch's folder, and by its full path a file of the
    // batch's own beside the outputs, which existed already (the batch made it, empty).
    const std::vector<testsupport::StandIn::Run> runs = standIn.Runs();
    // rfind(prefix, 0) == 0 tests whether the argument starts with prefix. The input must be a
    // per-batch file under temporaryParent_, and the third argument "-=" must be followed by the
    // full path of a hidden per-batch file in the output folder.
    ASSERT_EQ(runs.size(), 5U);
    for (const testsupport::StandIn::Run& run : runs) {
        ASSERT_EQ(run.arguments.size(), 3U);
        EXPECT_EQ(run.arguments[0], "-wave");
        EXPECT_EQ(run.arguments[1].rfind(temporaryParent_ + "kestrin-batch-", 0), 0U);
        EXPECT_EQ(run.arguments[2].rfind("-=" + outputFolder_ + ".kestrin-batch-", 0), 0U);
        EXPECT_TRUE(run.outputExisted);
    }
    // Once all rows have settled, no temporary input may remain, and the output folder holds
    // exactly the five finished files with nothing hidden beside them.
    EXPECT_EQ(testsupport::DirectoryEntries(temporaryParent_), std::vector<std::string>{});
    EXPECT_EQ(testsupport::DirectoryEntries(outputFolder_).size(), 5U);
}

TEST_F(BatchConversionTest, TellsEachRowsOutcomeWithTheConvertersReason) {
    const testsupport::StandIn standIn(programFolder_.Path(), "input");
    // In "input" mode each stream's bytes decide how its converter behaves. The expected list
    // below pairs each of the six streams with the outcome and reason that result.
    MakeContainer({"wav\nfine", "fail\n", "mute\n", "exit\n", "crash\n", "wav\nalso fine"});
    // A row whose range runs past the container's end.
    rows_.push_back({"box.dat7.asf", 10, 1 << 20});
    BatchConversion batch(Settings(3));
    RunToEnd(batch);

    struct Expected {
        RowOutcome outcome;
        std::string reason;
    };
    const std::vector<Expected> expected{
        {RowOutcome::Converted, ""},
        {RowOutcome::Failed, testsupport::kStandInFailure},
        {RowOutcome::Failed, "sx.exe failed with exit status 1"},
        {RowOutcome::Failed, "sx.exe finished without writing \"" + Output(3) + "\""},
        {RowOutcome::Failed, "sx.exe crashed (Aborted, signal 6)"},
        {RowOutcome::Converted, ""},
        {RowOutcome::Failed, "Stream read error"},
    };
    ASSERT_EQ(batch.Results().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(rows_[i].name);
        EXPECT_EQ(batch.Results()[i].outcome, expected[i].outcome);
        EXPECT_EQ(batch.Results()[i].reason, expected[i].reason);
    }
    // The crashed converter's half-written output is gone; only the two good ones are there.
    EXPECT_EQ(testsupport::DirectoryEntries(outputFolder_),
              (std::vector<std::string>{"box.dat1.asf.wav", "box.dat6.asf.wav"}));
    // Five of the seven rows fail: the four converter failures plus the unreadable range. The two
    // converted rows bring the total to seven.
    EXPECT_EQ(batch.Progress().failed, 5U);
    EXPECT_EQ(testsupport::DirectoryEntries(temporaryParent_), std::vector<std::string>{});
}

TEST_F(BatchConversionTest, AConverterThatCannotStartFailsEveryRowWithTheSystemsReason) {
    MakeContainer({"one", "two", "three"});
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        std::string reason;
    };
    // A missing file makes the start fail with ENOENT. A file that is only a script header and is
    // not executable fails with EACCES. Both are reported with the system's text after the same
    // prefix.
    const std::vector<Case> cases{
        {"missing", [](const std::string&) {}, "No such file or directory"},
        {"not executable",
         [](const std::string& path) { testsupport::WriteFile(path, "#!/bin/sh\n"); },
         "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The converter path is cleared before each case, so the "not executable" case does not
        // inherit anything from the previous one.
        std::filesystem::remove(converterPath_);
        c.make(converterPath_);
        BatchConversion batch(Settings(2));
        RunToEnd(batch);
        for (const convert::RowResult& result : batch.Results()) {
            EXPECT_EQ(result.outcome, RowOutcome::Failed);
            EXPECT_EQ(result.reason, "sx.exe could not be started: " + c.reason);
        }
        // A failed start may leave neither a created output nor a copied input behind.
        EXPECT_EQ(testsupport::DirectoryEntries(outputFolder_), std::vector<std::string>{});
        EXPECT_EQ(testsupport::DirectoryEntries(temporaryParent_), std::vector<std::string>{});
    }
}

// The stand-ins hold their outputs open until released, so the number that have started while
// they are held is the number that ran at once.
TEST_F(BatchConversionTest, NeverRunsMoreConvertersAtOnceThanItsBound) {
    const testsupport::StandIn standIn(programFolder_.Path(), "slow");
    MakeContainer({"a", "b", "c", "d", "e"});
    for (const unsigned bound : {1U, 2U, 3U}) {
        SCOPED_TRACE(bound);
        // The previous round's pid list, whose lines RecordedPids counts, its release file and its
        // outputs are all removed, so each bound starts counting from zero.
        std::filesystem::remove(programFolder_ / "standin.pid");
        std::filesystem::remove(programFolder_ / "standin.release");
        std::filesystem::remove_all(outputFolder_);
        BatchConversion batch(Settings(bound));
        const auto started = [&] {
            return testsupport::RecordedPids(programFolder_ / "standin.pid").size();
        };
        // Stepping continues until as many converters have started as the bound allows. WaitUntil
        // presumably gives up after some limit, and the ASSERT then stops the test instead of
        // hanging it.
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            batch.Step(std::chrono::milliseconds(10));
            return started() >= bound;
        }));
        // More steps start nothing more while those run.
        for (int i = 0; i < 5; ++i) {
            batch.Step(std::chrono::milliseconds(1));
        }
        // An exact match, not just at least, proves that the five extra steps started nothing
        // beyond the bound. running.size() must agree with it.
        EXPECT_EQ(started(), bound);
        EXPECT_EQ(batch.Progress().running.size(), bound);
        standIn.Release();
        RunToEnd(batch);
        // After release, all five rows run to the end, so the pid list grows to 5 whatever the
        // bound was.
        EXPECT_EQ(started(), 5U);
        EXPECT_EQ(batch.Progress().converted, 5U);
    }
}

TEST_F(BatchConversionTest, CancelEndsTheRunningConvertersAndLeavesNoPartialFile) {
    const testsupport::StandIn standIn(programFolder_.Path(), "slow");
    MakeContainer({"a", "b", "c", "d"});
    BatchConversion batch(Settings(2));
    // Both held stand-ins have written the start of their outputs.
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        batch.Step(std::chrono::milliseconds(10));
        // Both conditions are needed before the cancel. The converters must have started and must
        // also have written into their outputs, so that the cancel has partial files to remove.
        return OutputsBegun() == 2 &&
               testsupport::RecordedPids(programFolder_ / "standin.pid").size() == 2;
    }));
    batch.Cancel();
    RunToEnd(batch);

    for (const convert::RowResult& result : batch.Results()) {
        EXPECT_EQ(result.outcome, RowOutcome::Cancelled);
        EXPECT_EQ(result.reason, "");
    }
    EXPECT_TRUE(standIn.Ended());
    // The count stays at 2. A cancel ends the converters already running and starts none for the
    // two rows that were still waiting, yet those rows are also reported as Cancelled.
    EXPECT_EQ(testsupport::RecordedPids(programFolder_ / "standin.pid").size(), 2U);
    EXPECT_EQ(testsupport::DirectoryEntries(outputFolder_), std::vector<std::string>{});
    EXPECT_EQ(testsupport::DirectoryEntries(temporaryParent_), std::vector<std::string>{});
    EXPECT_EQ(batch.Progress().cancelled, 4U);
}

// A converter that ignores the request to end is killed outright once the grace has passed,
// and the half-written output it leaves is removed all the same.
TEST_F(BatchConversionTest, CancelKillsAConverterThatWillNotEnd) {
    // In "stubborn" mode the converter ignores the request to end. RunToEnd can only return after
    // the batch has killed it, which standIn.Ended confirms.
    const testsupport::StandIn standIn(programFolder_.Path(), "stubborn");
    MakeContainer({"a"});
    BatchConversion batch(Settings(1));
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        batch.Step(std::chrono::milliseconds(10));
        return OutputsBegun() == 1;
    }));
    batch.Cancel();
    RunToEnd(batch);

    EXPECT_EQ(batch.Results()[0].outcome, RowOutcome::Cancelled);
    EXPECT_TRUE(standIn.Ended());
    EXPECT_EQ(testsupport::DirectoryEntries(outputFolder_), std::vector<std::string>{});
    EXPECT_EQ(testsupport::DirectoryEntries(temporaryParent_), std::vector<std::string>{});
}

// Another program puts a finished file at a row's output name while the row's converter runs
// (a second batch into the same folder, the user). Whatever becomes of the converter, that file
// is never removed, and it is replaced only when overwriting was chosen.
TEST_F(BatchConversionTest, AFileThatAppearsAtTheOutputWhileItsConverterRunsIsNeverLost) {
    const testsupport::StandIn standIn(programFolder_.Path(), "slow");
    MakeContainer({"a"});
    // This file is written over the converter's output name after the converter has begun writing.
    // It plays a finished file from another run.
    const std::string theirs = "another run's finished file";
    struct Case {
        const char* name;
        ExistingOutputChoice choice;
        bool converterKilled;
        RowOutcome outcome;
        std::string reason;
        bool replaced;
    };
    // A killed converter leaves the other file in place even under OverwriteAll. A converter that
    // finishes is Skipped when existing files are kept, and replaces the file only when
    // overwriting was chosen.
    const std::vector<Case> cases{
        {"converter killed", ExistingOutputChoice::SkipExisting, true, RowOutcome::Failed,
         "sx.exe crashed (Killed, signal 9)", false},
        {"converter killed, overwriting", ExistingOutputChoice::OverwriteAll, true,
         RowOutcome::Failed, "sx.exe crashed (Killed, signal 9)", false},
        {"converter done, skipping existing", ExistingOutputChoice::SkipExisting, false,
         RowOutcome::Skipped, "", false},
        {"converter done, overwriting", ExistingOutputChoice::OverwriteAll, false,
         RowOutcome::Converted, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(programFolder_ / "standin.pid");
        std::filesystem::remove(programFolder_ / "standin.release");
        std::filesystem::remove_all(outputFolder_);
        BatchConversion batch(Settings(1, c.choice));
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            batch.Step(std::chrono::milliseconds(10));
            return OutputsBegun() == 1;
        }));
        testsupport::WriteFile(Output(0), theirs);
        if (c.converterKilled) {
            const std::vector<pid_t> pids =
                testsupport::RecordedPids(programFolder_ / "standin.pid");
            ASSERT_EQ(pids.size(), 1U);
            ::kill(pids[0], SIGKILL);
        } else {
            standIn.Release();
        }
        RunToEnd(batch);

        EXPECT_EQ(batch.Results()[0].outcome, c.outcome);
        EXPECT_EQ(batch.Results()[0].reason, c.reason);
        EXPECT_EQ(ReadFile(Output(0)),
                  c.replaced ? testsupport::StandInWavFor(streams_[0]) : theirs);
        // Exactly one entry must remain, which means no hidden working file survives in any of the
        // cases.
        EXPECT_EQ(testsupport::DirectoryEntries(outputFolder_),
                  std::vector<std::string>{rows_[0].name + ".wav"});
    }
}

// Rows from a source that has a hundred and counts what it gives: the batch takes a row only
// when a place comes free (the running converters, and one more whose stream is copied), starts
// the first converter before the source has given the rest, and keeps no row once it is told.
TEST_F(BatchConversionTest, TakesRowsFromASourceOnlyAsPlacesComeFree) {
    const testsupport::StandIn standIn(programFolder_.Path(), "slow");
    MakeContainer({"only stream"});
    auto source = std::make_unique<CountedRows>(rows_[0]);
    const CountedRows& counted = *source;
    // The batch takes ownership of the source, and counted keeps a reference for reading given.
    // This is valid because the batch outlives every use of counted in this test.
    BatchConversion batch(Settings(2), std::move(source));
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        batch.Step(std::chrono::milliseconds(10));
        return testsupport::RecordedPids(programFolder_ / "standin.pid").size() == 2;
    }));
    for (int i = 0; i < 5; ++i) {
        batch.Step(std::chrono::milliseconds(1));
    }
    // Three rows were taken: two with running converters and one more whose stream has been copied
    // while it waits for a place. total counts only the rows taken so far, and allFound stays
    // false because the source has not ended.
    EXPECT_EQ(counted.given, 3U);
    EXPECT_EQ(batch.Progress().total, 3U);
    EXPECT_FALSE(batch.Progress().allFound);
    EXPECT_TRUE(batch.Results().empty());

    standIn.Release();
    std::size_t told = 0;
    // Each settled row must carry its own name and index. TakeSettled hands a row over only once,
    // so told counts every row exactly once.
    while (batch.Step(std::chrono::milliseconds(50))) {
        for (const convert::SettledRow& settled : batch.TakeSettled()) {
            EXPECT_EQ(settled.row.name, "row" + std::to_string(settled.index + 1));
            EXPECT_EQ(settled.result.outcome, RowOutcome::Converted);
            ++told;
        }
    }
    // Rows that settle during the last Step, the one that returns false, are only picked up by
    // this call after the loop.
    told += batch.TakeSettled().size();
    EXPECT_EQ(told, CountedRows::kRows);
    EXPECT_EQ(batch.Progress().converted, CountedRows::kRows);
    EXPECT_TRUE(batch.Progress().allFound);
    EXPECT_EQ(testsupport::DirectoryEntries(outputFolder_).size(), CountedRows::kRows);
}

TEST_F(BatchConversionTest, ABatchDestroyedMidwayEndsItsConvertersAndRemovesItsFiles) {
    const testsupport::StandIn standIn(programFolder_.Path(), "slow");
    MakeContainer({"a", "b", "c"});
    {
        BatchConversion batch(Settings(2));
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            batch.Step(std::chrono::milliseconds(10));
            return testsupport::RecordedPids(programFolder_ / "standin.pid").size() == 2;
        }));
    }
    EXPECT_TRUE(standIn.Ended());
    EXPECT_EQ(testsupport::DirectoryEntries(outputFolder_), std::vector<std::string>{});
    EXPECT_EQ(testsupport::DirectoryEntries(temporaryParent_), std::vector<std::string>{});
}

TEST_F(BatchConversionTest, ExistingOutputsAreToldBeforehandAndSkippedOrOverwrittenAsChosen) {
    MakeContainer({"one", "two", "three"});
    const testsupport::StandIn standIn(programFolder_.Path(), "wav");
    struct Case {
        ExistingOutputChoice choice;
        std::vector<RowOutcome> outcomes;
        std::vector<std::string> contents;
    };
    const std::string one = testsupport::StandInWavFor("one");
    const std::string two = testsupport::StandInWavFor("two");
    const std::string three = testsupport::StandInWavFor("three");
    const std::vector<Case> cases{
        {ExistingOutputChoice::SkipExisting,
         {RowOutcome::Skipped, RowOutcome::Converted, RowOutcome::Skipped},
         {"old 1", two, "old 3"}},
        {ExistingOutputChoice::OverwriteAll,
         {RowOutcome::Converted, RowOutcome::Converted, RowOutcome::Converted},
         {one, two, three}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.choice));
        std::filesystem::remove_all(outputFolder_);
        ::mkdir(outputFolder_.c_str(), 0700);
        testsupport::WriteFile(Output(0), "old 1");
        testsupport::WriteFile(Output(2), "old 3");
        // ExistingOutputs lists the indexes of rows whose output name is already taken, here 0 and
        // 2. It is called before any batch runs, so the caller can ask what to do about them.
        EXPECT_EQ(convert::ExistingOutputs(outputFolder_, rows_), (std::vector<std::size_t>{0, 2}));

        BatchConversion batch(Settings(2, c.choice));
        std::vector<std::size_t> settled;
        // Results are collected after every Step, including the last one that returns false, so
        // that no settled row is missed.
        for (bool more = true; more;) {
            more = batch.Step(std::chrono::milliseconds(50));
            for (const convert::SettledRow& taken : batch.TakeSettled()) {
                settled.push_back(taken.index);
                EXPECT_EQ(taken.row.name, rows_[taken.index].name);
                EXPECT_EQ(taken.output, Output(taken.index));
            }
        }
        // Every row is told once, the skipped ones first.
        std::vector<std::size_t> sorted = settled;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<std::size_t>{0, 1, 2}));
        if (c.choice == ExistingOutputChoice::SkipExisting) {
            // With SkipExisting, rows 0 and 2 settle as Skipped before row 1's converter has
            // finished. That gives the order 0, 2, 1.
            EXPECT_EQ(settled, (std::vector<std::size_t>{0, 2, 1}));
        }
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(batch.Results()[i].outcome, c.outcomes[i]);
            EXPECT_EQ(ReadFile(Output(i)), c.contents[i]);
        }
    }
    // Two runs: one for the skipping batch, three for the overwriting one.
    EXPECT_EQ(standIn.Runs().size(), 4U);
}

TEST_F(BatchConversionTest, AContainerThatCannotBeOpenedStartsNoBatch) {
    MakeContainer({"one"});
    // The container exists first so that the rows are valid. Only then is it removed, so opening
    // the file is the one thing that fails.
    std::filesystem::remove(containerPath_);
    // FailureText returns the message thrown from the constructor. The output folder's absence
    // afterwards shows that the batch created nothing before it failed.
    EXPECT_EQ(testsupport::FailureText([&] { BatchConversion batch(Settings(1)); }),
              "Cannot open file \"" + containerPath_ + "\". No such file or directory");
    EXPECT_FALSE(testsupport::Exists(outputFolder_));
}

}  // namespace

namespace {

// Rows of a folder's files name their files: each stream is copied from its own file, into the
// same subfolders of the output folder; a row whose name would lead out of the output folder, or
// through a link in a subfolder's place, fails alone, and a file that cannot be opened fails
// its rows alone.
TEST_F(BatchConversionTest, RowsOfManyFilesKeepTheirSubfoldersAndNeverLeaveTheFolder) {
    const testsupport::StandIn standIn(programFolder_.Path(), "wav");
    const std::string tree = scratch_ / "tree/";
    std::filesystem::create_directories(tree + "sub/deeper");
    // Each stream occupies the 16 bytes that follow the two leading dots, so the rows below read
    // [2, 18). The second stream in b.big follows directly after the first, at [18, 34).
    testsupport::WriteFile(tree + "a.big", "..SCHl a one SCEl\x08");
    testsupport::WriteFile(tree + "sub/b.big", "..SCHl b one SCEl\x08SCHl b two SCEl\x08");
    const std::string linked = scratch_ / "elsewhere/";
    std::filesystem::create_directories(linked);
    std::filesystem::create_directories(outputFolder_);
    // "linked" is a symbolic link to a folder outside the output folder. It sits where the row
    // "linked/x.big1.asf" needs a subfolder.
    std::filesystem::create_symlink(linked, outputFolder_ + "linked");
    // Each row holds a shared pointer to the file it reads. Rows of the same file share one path,
    // and with containerPath cleared, these paths are where the streams come from.
    const auto a = std::make_shared<const std::string>(tree + "a.big");
    const auto b = std::make_shared<const std::string>(tree + "sub/b.big");
    const auto gone = std::make_shared<const std::string>(tree + "gone.big");
    // The fourth row's ".." leads out of the output folder, and the fifth passes through the link.
    // The sixth names a file that does not exist, so its range 0 to 5 is never read.
    const std::vector<BatchRow> rows = {
        {"a.big1.asf", 2, 18, a},        {"sub/b.big1.asf", 2, 18, b},
        {"sub/b.big2.asf", 18, 34, b},   {"../out.big1.asf", 2, 18, a},
        {"linked/x.big1.asf", 2, 18, a}, {"gone.big1.asf", 0, 5, gone}};
    convert::BatchSettings settings = Settings(2);
    settings.containerPath.clear();
    settings.rows = rows;
    BatchConversion batch(settings);
    RunToEnd(batch);

    const std::vector<RowOutcome> outcomes = {RowOutcome::Converted, RowOutcome::Converted,
                                              RowOutcome::Converted, RowOutcome::Failed,
                                              RowOutcome::Failed,    RowOutcome::Failed};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Only these three rows fail. The rows that read from a.big and b.big still convert, so
        // each failure stays with its own row.
        EXPECT_EQ(batch.Results()[i].outcome, outcomes[i]) << rows[i].name;
    }
    EXPECT_EQ(batch.Results()[3].reason, "Cannot create \"" + outputFolder_ +
                                             "../out.big1.asf.wav\": the name leads out of the "
                                             "folder");
    EXPECT_EQ(batch.Results()[4].reason, "Cannot create folder \"" + outputFolder_ +
                                             "linked\". A symbolic link stands in its place");
    EXPECT_EQ(batch.Results()[5].reason,
              "Cannot open file \"" + *gone + "\". No such file or directory");
    EXPECT_EQ(ReadFile(outputFolder_ + "a.big1.asf.wav"),
              testsupport::StandInWavFor("SCHl a one SCEl\x08"));
    EXPECT_EQ(ReadFile(outputFolder_ + "sub/b.big1.asf.wav"),
              testsupport::StandInWavFor("SCHl b one SCEl\x08"));
    EXPECT_EQ(ReadFile(outputFolder_ + "sub/b.big2.asf.wav"),
              testsupport::StandInWavFor("SCHl b two SCEl\x08"));
    // Nothing may reach the link's target or the folder above the output folder. This shows that
    // the failing rows created nothing outside it before they failed.
    EXPECT_EQ(testsupport::DirectoryEntries(linked), std::vector<std::string>{});
    EXPECT_FALSE(testsupport::Exists(scratch_ / "out.big1.asf.wav"));
    EXPECT_EQ(testsupport::DirectoryEntries(temporaryParent_), std::vector<std::string>{});
}

}  // namespace
