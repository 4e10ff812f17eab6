/*
 * Tests catalogue::OpenFolder, which walks a folder tree and lists the streams of every file in it
 * under paths relative to the root. Each test builds a tree in a ScratchDirectory and runs the
 * scan on a StreamCatalogue. The scan reports to a HeadlessScanHost, or to a RecordingScanHost
 * when the order of calls matters. The test then compares the host's final rows, status, hint and
 * messages, or its call log, with what is expected. The table-driven cases fix row order and
 * status text for various trees; the single tests cover agreement with OpenContainer per file,
 * unreadable entries, files that fail after the walk, progress over the tree, a close request and
 * a root that cannot be opened.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/OpenFile.h"
#include "catalogue/OpenFolder.h"
#include "platform/files/Errors.h"
#include "tests/support/ContainerBuilder.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileFaults.h"
#include "tests/support/OtherUser.h"
#include "tests/support/RecordingScanHost.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/StreamRule.h"

namespace {

using catalogue::StreamCatalogue;
using testsupport::ContainerBuilder;
using testsupport::HeadlessScanHost;
using testsupport::ScratchDirectory;
using testsupport::Span;
using Lines = std::vector<std::string>;

// One stream after a seven-byte gap: the tests expect one row from it and, as the progress test
// notes, 20 bytes.
const std::string kOne = ContainerBuilder().Gap(7, 'x').Stream(4).bytes;
// Two streams then a gap: two rows, 36 bytes.
const std::string kTwo = ContainerBuilder().Stream(10).Stream(3).Gap(5, 'x').bytes;
// Holds no stream, so a file with these bytes gives no row and is not reported as a failure.
const std::string kNone = "no stream in here";

// Creates the missing parent folders first, so the tree builders can name nested paths such as
// "sub/deeper/d.big" directly.
void Write(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testsupport::WriteFile(path, bytes);
}

// The target is resolved relative to the link's own folder, so "real.big" names a sibling and ".."
// the folder above; create_symlink throws if path already exists.
void Link(const std::string& target, const std::string& path) {
    std::filesystem::create_symlink(target, path);
}

// What a folder's scan left: its rows, status text and hint, and its messages.
struct Outcome {
    Lines rows;
    std::string status;
    std::string hint;
    Lines messages;

    // The defaulted comparison checks all four members, so a test fails on any difference, and
    // gtest prints both sides through the operator<< below.
    bool operator==(const Outcome&) const = default;
};

// Besides printing failures, this text carries the permission test's outcome back from the other
// user's run, and the expected value is printed the same way, so both sides must use this one
// format.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    out << "rows:";
    for (const std::string& row : outcome.rows) {
        out << " [" << row << "]";
    }
    out << "\nstatus: [" << outcome.status << "]\nhint: [" << outcome.hint << "]\nmessages:";
    for (const std::string& message : outcome.messages) {
        out << " [" << message << "]";
    }
    return out;
}

// The caller owns catalogue and host so it can install pump hooks beforehand and inspect either
// one afterwards; the outcome is copied from the host only after OpenFolder returns.
Outcome ScanFolder(const std::string& root, StreamCatalogue& catalogue, HeadlessScanHost& host) {
    catalogue::OpenFolder(catalogue, host, root);
    return {host.rows, host.status, host.statusHint, host.messages};
}

Outcome ScanFolder(const std::string& root) {
    StreamCatalogue catalogue;
    HeadlessScanHost host;
    return ScanFolder(root, catalogue, host);
}

// name becomes the gtest name suffix, so it must be a valid identifier; build receives the root
// with its trailing slash.
struct TreeCase {
    const char* name;
    std::function<void(const std::string& root)> build;
    Outcome expected;
};

// The root is <scratch>/game/, so that the folder's name shows in the status bar.
const TreeCase kTrees[] = {
    {"NestedFoldersFilesBeforeSubfoldersInByteOrder",
     [](const std::string& root) {
         // Written out of order so the expected rows show the sorting: "A.big" precedes "b.big"
         // because 'A' is a lower byte than 'b', a folder's files come before its subfolders, and
         // "a sub/" precedes "sub/" by byte order.
         Write(root + "b.big", kTwo);
         Write(root + "A.big", kOne);
         Write(root + "sub/deeper/d.big", kTwo);
         Write(root + "sub/c.big", kOne);
         Write(root + "a sub/e.big", kOne);
     },
     {{"A.big1.asf", "b.big1.asf", "b.big2.asf", "a sub/e.big1.asf", "sub/c.big1.asf",
       "sub/deeper/d.big1.asf", "sub/deeper/d.big2.asf"},
      "game",
      "",
      {"Founded *.asf: 7"}}},
    {"EmptyFoldersAndFilesWithoutStreamsListNothing",
     [](const std::string& root) {
         // Empty folders, a file without a stream and a zero-byte file all give no rows, and none
         // of them appears in the status or hint.
         std::filesystem::create_directories(root + "empty/inner");
         std::filesystem::create_directories(root + "also empty");
         Write(root + "none.dat", kNone);
         Write(root + "zero.dat", "");
         Write(root + "music/x.big", kOne);
     },
     {{"music/x.big1.asf"}, "game", "", {"Founded *.asf: 1"}}},
    {"NothingAtAll", [](const std::string&) {}, {{}, "game", "", {"Founded *.asf: 0"}}},
    {"NamesWithSpacesQuotesNewlinesAndBytesBeyondAscii",
     [](const std::string& root) {
         // Sorted by raw bytes: '\n' in "new\nline" loses to nothing because 'n' < 'q' < 'w' <
         // 0xff, and the file "\xff\xfe.big" still comes before the subfolder whose first byte is
         // lower, since files precede folders.
         Write(root + "with space.big", kOne);
         Write(root + "quo\"te'.big", kOne);
         Write(root + "new\nline.big", kOne);
         Write(root + "\xff\xfe.big", kOne);
         Write(root + "\xc3\xa9t\xc3\xa9/s.big", kOne);
     },
     {{"new\nline.big1.asf", "quo\"te'.big1.asf", "with space.big1.asf", "\xff\xfe.big1.asf",
       "\xc3\xa9t\xc3\xa9/s.big1.asf"},
      "game",
      "",
      {"Founded *.asf: 5"}}},
    {"LinksToFilesAreScannedLinksToFoldersAreNot",
     [](const std::string& root) {
         // The link to a file is scanned under the link's own name, giving rows of its own. The
         // links to folders ("up", "loop", "sub/again") are neither descended nor reported, which
         // also keeps the walk from circling back into the tree.
         Write(root + "real.big", kTwo);
         Link("real.big", root + "link.big");
         Link("..", root + "up");
         Link(".", root + "loop");
         Write(root + "sub/s.big", kOne);
         Link("../sub", root + "sub/again");
     },
     {{"link.big1.asf", "link.big2.asf", "real.big1.asf", "real.big2.asf", "sub/s.big1.asf"},
      "game",
      "",
      {"Founded *.asf: 5"}}},
    {"ALinkThatLeadsNowhereIsSkipped",
     [](const std::string& root) {
         // A dangling link counts as a file that could not be read; the hint gives its path
         // relative to the root and the system's error text.
         Link("nowhere.big", root + "dangling.big");
         Write(root + "x.big", kOne);
     },
     {{"x.big1.asf"},
      "1 file could not be read",
      "dangling.big: No such file or directory",
      {"Founded *.asf: 1"}}},
    {"ANamedPipeIsSkippedUnread",
     [](const std::string& root) {
         Write(root + "x.big", kOne);
         // ASSERT_EQ inside the lambda returns only from the lambda, but it still fails the test.
         // Opening a FIFO for reading would wait for a writer, so the scan must classify it
         // without reading it.
         ASSERT_EQ(::mkfifo((root + "pipe").c_str(), 0600), 0);
     },
     {{"x.big1.asf"},
      "1 special file was not read (pipes, devices, sockets)",
      "pipe: it is a named pipe, not a regular file",
      {"Founded *.asf: 1"}}},
};

class OpenFolderTreeTest : public ::testing::TestWithParam<TreeCase> {};

// The root is created before build runs, so "NothingAtAll" scans an existing empty folder rather
// than a missing one.
TEST_P(OpenFolderTreeTest, ListsEveryFileOfTheTree) {
    ScratchDirectory dir;
    const std::string root = dir / "game/";
    std::filesystem::create_directories(root);
    GetParam().build(root);

    EXPECT_EQ(ScanFolder(root), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Trees, OpenFolderTreeTest, ::testing::ValuesIn(kTrees),
                         [](const auto& row) { return std::string(row.param.name); });

// Each file's rows are those Open File gives on it, offsets included, whatever the containers.
TEST(OpenFolderTest, EachFilesRowsAreThoseOfOpenFileOnIt) {
    ScratchDirectory dir;
    const std::string root = dir / "tree/";
    const Lines files = {"a.dat", "b/c.dat", "b/d.dat", "b/e/f.dat", "g/h.dat"};
    for (unsigned i = 0; i < files.size(); ++i) {
        // Even and odd files alternate between the two random builders, with distinct seeds, so
        // the tree mixes plain streams and tracks.
        Write(root + files[i], i % 2 == 0 ? testsupport::RandomContainer(40 + i)
                                          : testsupport::RandomContainerWithTracks(40 + i));
    }
    StreamCatalogue folder;
    HeadlessScanHost folderHost;
    // The folder scan reads in 4096-byte blocks while each single-file scan below uses the
    // default, so rows and offsets must not depend on the block size.
    catalogue::OpenFolder(folder, folderHost, root, 4096);

    Lines rows;
    std::vector<Span> spans;
    std::int32_t row = 0;
    for (const std::string& file : files) {
        StreamCatalogue single;
        HeadlessScanHost host;
        catalogue::OpenContainer(single, host, root + file);
        const std::string name = std::filesystem::path(file).filename().string();
        for (std::string text : host.rows) {
            // Prefixes each single-file row with the file's folder part: for "b/e/f.dat" the
            // prefix is "b/e/", so a row "f.dat1.asf" becomes "b/e/f.dat1.asf".
            rows.push_back(file.substr(0, file.size() - name.size()) + text);
        }
        // row counts across all files, so each folder row is matched to the file that produced it
        // and to the text the single-file scan gave.
        for (const Span& span : testsupport::Listed(single)) {
            spans.push_back(span);
            EXPECT_EQ(folder.ContainerPathOf(row), root + file) << row;
            EXPECT_EQ(folder.RowText(row), rows[static_cast<std::size_t>(row)]);
            ++row;
        }
    }
    // Ensures the random containers yielded more rows than there are files, so the comparisons
    // below are not passed by near-empty output.
    ASSERT_GT(rows.size(), files.size());
    EXPECT_EQ(folderHost.rows, rows);
    // Spans stay relative to their own file: the folder's list is just the single-file lists
    // joined in walk order.
    EXPECT_EQ(testsupport::Listed(folder), spans);
    EXPECT_EQ(folderHost.messages, Lines{"Founded *.asf: " + std::to_string(rows.size())});
}

// Permission bits bind only a user other than root: run as one.
TEST(OpenFolderTest, UnreadableFilesAndFoldersAreSkippedAndTold) {
    ScratchDirectory dir;
    const std::string root = dir / "game/";
    Write(root + "locked.big", kOne);
    Write(root + "ok.big", kTwo);
    Write(root + "closed/inside.big", kOne);
    Write(root + "open/fine.big", kOne);
    // The chmod calls run inside the lambda, under the same identity as the scan. Mode 0700 is put
    // back on "closed" before returning so that its contents can be removed with the scratch
    // directory.
    const testsupport::OtherUserRun run = testsupport::RunAsOtherUser(dir.Path(), [&] {
        ::chmod((root + "locked.big").c_str(), 0);
        ::chmod((root + "closed").c_str(), 0);
        std::ostringstream text;
        text << ScanFolder(root);
        ::chmod((root + "closed").c_str(), 0700);
        return text.str();
    });
    // No output means no user to whom permissions apply could run the lambda; the test is skipped
    // rather than failed.
    if (!run.output) {
        GTEST_SKIP() << "cannot run as a user to whom permissions apply: " << run.whyNot;
    }
    std::ostringstream expected;
    // Hint lines are joined by '\n', and an unreadable folder is named with a trailing slash.
    expected << Outcome{{"ok.big1.asf", "ok.big2.asf", "open/fine.big1.asf"},
                        "1 file could not be read, 1 folder could not be read",
                        "locked.big: Permission denied\nclosed/: Permission denied",
                        {"Founded *.asf: 3"}};
    EXPECT_EQ(*run.output, expected.str());
}

// A file that goes between the walk and its turn, or whose read fails part-way, lists nothing:
// rows it had given are taken back.
TEST(OpenFolderTest, FilesThatFailAfterTheWalkListNothing) {
    testsupport::faults::ScopedClear clear;
    ScratchDirectory dir;
    const std::string root = dir / "game/";
    Write(root + "a.big", kOne);
    Write(root + "b.big", kOne);
    // Many streams, read in small blocks: rows are listed before the read fails.
    ContainerBuilder many;
    // 200 streams make c.big far larger than 2048 bytes, so the injected fault strikes after some
    // of its rows are already listed.
    for (int i = 0; i < 200; ++i) {
        many.Stream(20);
    }
    Write(root + "c.big", many.bytes);
    Write(root + "d.big", kTwo);
    // c.big's reads fail once 2048 bytes have been read; the expected hint for it is "Stream read
    // error".
    testsupport::faults::FailReadAfter(root + "c.big", 2048);
    StreamCatalogue catalogue;
    testsupport::RecordingScanHost host;
    bool removed = false;
    // Deletes b.big exactly once, after the walk has totalled the tree's sizes but before b.big's
    // turn. Before that the maximum is 1, as for an empty range.
    host.onPump = [&] {
        // The walk is done once the progress counts the tree's bytes.
        if (!removed && host.progress.Max() > 1) {
            removed = true;
            std::filesystem::remove(root + "b.big");
        }
    };

    const Outcome outcome = ScanFolder(root, catalogue, host);

    EXPECT_EQ(outcome, (Outcome{{"a.big1.asf", "d.big1.asf", "d.big2.asf"},
                                "2 files could not be read",
                                "b.big: No such file or directory\nc.big: Stream read error",
                                {"Founded *.asf: 3"}}));
    // c.big's rows began at row 1, after a.big's single row, and were taken back from there.
    EXPECT_FALSE(host.CallsStartingWith("RemoveRowsFrom 1").empty());
    // Only a.big's one stream and d.big's two remain, from two files; row 1 now belongs to d.big,
    // showing that later rows moved up after the removal.
    EXPECT_EQ(catalogue.StreamCount(), 3);
    EXPECT_EQ(catalogue.FileCount(), 2);
    EXPECT_EQ(catalogue.ContainerPathOf(1), root + "d.big");
    EXPECT_EQ(catalogue.ContainerPathOf(0), root + "a.big");
}

// The progress counts the bytes of the whole tree, the status names the file being read, and each
// file's rows are listed before the next file is looked at.
TEST(OpenFolderTest, ProgressRunsOverTheWholeTree) {
    ScratchDirectory dir;
    const std::string root = dir / "game/";
    Write(root + "a.big", kOne);    // 20 bytes
    Write(root + "s/b.big", kTwo);  // 36 bytes
    StreamCatalogue catalogue;
    testsupport::RecordingScanHost host;

    catalogue::OpenFolder(catalogue, host, root);

    Lines steps;
    std::vector<std::int32_t> positions;
    // Pos calls are collected as numbers and Pump calls dropped, since how often either occurs
    // depends on the read loop; every other call must match exactly.
    for (const std::string& call : host.calls) {
        if (call.rfind("Pos ", 0) == 0) {
            positions.push_back(std::stoi(call.substr(4)));
        } else if (call != "Pump") {
            steps.push_back(call);
        }
    }
    // The status is cleared, then names the folder during the walk. The range is set once for the
    // whole tree: 20 + 36 = 56. Each file's status precedes its rows, and the status returns to
    // the folder name before the final count message.
    const Lines expected = {"Status ",
                            "ClearRows",
                            "Repaint",
                            "Status game",
                            "Min 1",
                            "Max 56",
                            "Status a.big",
                            "Row a.big1.asf",
                            "Status s/b.big",
                            "Row s/b.big1.asf",
                            "Row s/b.big2.asf",
                            "Status game",
                            "Message Founded *.asf: 3|Information|64"};
    EXPECT_EQ(steps, expected);
    ASSERT_GE(positions.size(), 3U);
    // The last Pos resets the bar to its minimum once the scan ends.
    EXPECT_EQ(positions.back(), 1);  // back to the minimum at the end
    positions.pop_back();
    // Within a file the passes step back to where a stream ended, as for one file; over the
    // tree, the second file's positions lie past the first file's bytes.
    const auto firstDone = std::find(positions.begin(), positions.end(), 20);
    ASSERT_NE(firstDone, positions.end()) << ::testing::PrintToString(positions);
    EXPECT_TRUE(std::all_of(firstDone, positions.end(), [](std::int32_t at) {
        return at >= 20 && at <= 56;
    })) << ::testing::PrintToString(positions);
    EXPECT_EQ(positions.back(), 56);
}

// A request to close the program ends a folder's scan at its next pump, without the count.
TEST(OpenFolderTest, ACloseRequestEndsTheScanWithoutTheCount) {
    ScratchDirectory dir;
    const std::string root = dir / "game/";
    for (const char* name : {"a.big", "b.big", "c.big"}) {
        Write(root + name, kTwo);
    }
    StreamCatalogue catalogue;
    HeadlessScanHost host;
    // Three files of two rows each would give six, so fewer than six rows proves the scan stopped
    // at a pump once two rows existed.
    host.onPump = [&] { host.closeRequested = host.rows.size() >= 2; };

    catalogue::OpenFolder(catalogue, host, root);

    EXPECT_TRUE(host.messages.empty());
    EXPECT_LT(host.rows.size(), 6U);
    EXPECT_FALSE(catalogue.ScanRunning());
}

TEST(OpenFolderTest, AFolderThatCannotBeOpenedListsNothing) {
    ScratchDirectory dir;
    StreamCatalogue catalogue;
    HeadlessScanHost host;
    // A stale row is planted to show that rows are cleared even though opening the folder then
    // throws.
    host.rows = {"old.dat1.asf"};

    EXPECT_THROW(catalogue::OpenFolder(catalogue, host, dir / "missing"),
                 platform::FolderOpenError);
    EXPECT_TRUE(host.rows.empty());
    EXPECT_EQ(catalogue.StreamCount(), 0);
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
