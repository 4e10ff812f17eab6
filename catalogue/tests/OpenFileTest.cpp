/*
 * Drives OpenFile, OpenContainer and ScanContainer through a RecordingScanHost, which logs each
 * host call as a text line ("Pos 36", "Row two.dat1.asf") and keeps the rows, status, messages and
 * progress it was given. Each test writes a container into a scratch directory, runs one command
 * and compares the logged calls and the catalogue's spans with figures traced from the bytes.
 * FillAsAnEarlierScan seeds the catalogue and host beforehand, so a test can tell what a run
 * resets from what it leaves alone. Fault hooks, pump callbacks and odd file kinds cover failures
 * and changes part-way through a scan, and guard against a scan starting inside another.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/OpenFile.h"
#include "platform/files/Errors.h"
#include "tests/support/ContainerBuilder.h"
#include "tests/support/FailureText.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileFaults.h"
#include "tests/support/RecordingScanHost.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/StreamRule.h"

namespace {

using catalogue::StreamCatalogue;

using testsupport::ContainerBuilder;
using testsupport::RecordingScanHost;
using testsupport::Span;
using Calls = std::vector<std::string>;

// A catalogue and a list that an earlier scan filled, to show what a new run resets.
void FillAsAnEarlierScan(StreamCatalogue& catalogue, RecordingScanHost& host) {
    // Three spans, three rows and a status that no scan of the test files would give, so any of
    // them surviving a run shows that the reset was skipped.
    catalogue.Reset("/earlier/old.dat");
    catalogue.Add(0, 50);
    catalogue.Add(100, 150);
    catalogue.Add(200, 250);
    host.rows = {"old.dat1.asf", "old.dat2.asf", "old.dat3.asf"};
    host.status = "old.dat";
}

// Stream(10) makes 19 bytes and Stream(3) makes 12, so the file is 19 + 12 + 5 = 36 bytes. Each
// pass logs Pos at its start, a Pump, Pos at its window end (here the file end), another Pump,
// then the row it found. The status is blanked and the rows cleared before the file name is shown,
// and Min 1 / Max 36 are set before the first pass.
TEST(OpenFileTest, HostCallsFollowTheCommandsSteps) {
    testsupport::ScratchDirectory dir;
    // Two streams, [0, 19) and [19, 31), then five bytes without a marker: 36 bytes.
    const std::string path =
        dir.Write("two.dat", ContainerBuilder().Stream(10).Stream(3).Gap(5, 'x').bytes);
    StreamCatalogue catalogue;
    RecordingScanHost host(path);

    OpenFile(catalogue, host);

    // The sequence ends with the count message and "Pos 1", which leaves the progress indicator
    // empty.
    const Calls expected = {
        "Filter *.*|*.*", "Dialog", "Status ", "FileName", "ClearRows", "Repaint", "Status two.dat",
        "Min 1", "Max 36",
        // First pass: the window [0, 36) holds the first stream, which ends at 19.
        "Pos 0", "Pump", "Pos 36", "Pump", "Row two.dat1.asf",
        // Second pass from 19: the second stream, ending at 31.
        "Pos 19", "Pump", "Pos 36", "Pump", "Row two.dat2.asf",
        // Third pass from 31: no marker up to the end of the file.
        "Pos 31", "Pump", "Pos 36", "Pump", "Message Founded *.asf: 2|Information|64", "Pos 1"};
    EXPECT_EQ(host.calls, expected);
    EXPECT_EQ(catalogue.ContainerPath(), path);
    EXPECT_EQ(testsupport::Listed(catalogue), (std::vector<Span>{{0, 19}, {19, 31}}));
}

// The 4-byte start marker at 99998 crosses the first window's end at 100000. The next pass starts
// 3 bytes back, at 99997, so a marker cut by the border is read whole. After the stream ends at
// 100017, the pass from there finds nothing and the last pass starts at 200017 - 3 = 200014. It
// runs to the file end, 99998 + 19 + 150000 = 250017. Four passes of two pumps give the eight
// Pumps.
TEST(OpenFileTest, WindowsWithoutAMarkerOverlapTheNextByThreeBytes) {
    testsupport::ScratchDirectory dir;
    // No marker in the first window; one crosses its end and is found by the next.
    const std::string path =
        dir.Write("far.dat", ContainerBuilder().Gap(99998).Stream(10).Gap(150000).bytes);
    StreamCatalogue catalogue;
    RecordingScanHost host(path);

    OpenFile(catalogue, host);

    const Calls expected = {"Pos 0",      "Pos 100000",  // nothing in [0, 100000)
                            "Pos 99997",  "Pos 199997",  // the stream [99998, 100017)
                            "Pos 100017", "Pos 200017",  // nothing in [100017, 200017)
                            "Pos 200014", "Pos 250017",  // nothing up to the end
                            "Pos 1"};
    EXPECT_EQ(host.CallsStartingWith("Pos"), expected);
    EXPECT_EQ(host.CallsStartingWith("Pump").size(), 8u);
    EXPECT_EQ(testsupport::Listed(catalogue), (std::vector<Span>{{99998, 100017}}));
}

// The three spans nest and overlap, yet the rows follow the order of their starts. A pass resumes
// from the end of the row it listed, so the progress moves from 150033 to 150038 to 150053 and
// never goes back. The last pass, from 150053, covers the five trailing bytes.
TEST(OpenFileTest, TracksAndStreamsAcrossEachOtherAreListedInTheOrderOfTheirStarts) {
    testsupport::ScratchDirectory dir;
    // An English track [0, 150033) around a stream [12, 150038) and a French track
    // [16, 150053), then five bytes without a marker: 150058 bytes.
    const ContainerBuilder movie = ContainerBuilder()
                                       .TrackHeader("EN")
                                       .StreamStart()
                                       .TrackHeader("FR")
                                       .Gap(150000, 'v')
                                       .TrackEnd("EN")
                                       .StreamEnd()
                                       .Gap(10, 'v')
                                       .TrackEnd("FR")
                                       .Gap(5, 'v');
    const std::string path = dir.Write("movie.dat", movie.bytes);
    StreamCatalogue catalogue;
    RecordingScanHost host(path);
    // Checked at every pump: a stream is never counted without its end, not even in the middle of
    // a pass.
    host.onPump = [&] { ASSERT_EQ(catalogue.StreamCount(), catalogue.EndCount()); };

    OpenFile(catalogue, host);

    EXPECT_EQ(testsupport::Listed(catalogue),
              (std::vector<Span>{{0, 150033}, {12, 150038}, {16, 150053}}));
    EXPECT_EQ(testsupport::Listed(catalogue), movie.Expected());
    // Each row in a pass of its own, which goes on from its end, or stays where it was when
    // that end lies behind it; the progress never moves back.
    const Calls expected = {"Pos 0",      "Pos 100000",  // the English track, ending at 150033
                            "Pos 150033", "Pos 150058",  // the stream, ending at 150038
                            "Pos 150038", "Pos 150058",  // the French track, ending at 150053
                            "Pos 150053", "Pos 150058",  // nothing up to the end
                            "Pos 1"};
    EXPECT_EQ(host.CallsStartingWith("Pos"), expected);
    EXPECT_EQ(host.CallsStartingWith("Row"),
              (Calls{"Row movie.dat1.asf", "Row movie.dat2.asf", "Row movie.dat3.asf"}));
    EXPECT_EQ(host.CallsStartingWith("Pump").size(), 8u);
    EXPECT_EQ(host.messages, Calls{"Founded *.asf: 3"});
}

// The DE track has no end marker, so its span runs to the file end. The first pass therefore
// reaches the end before the two streams inside the track are listed. The later passes resume at
// the end of a row that already lies behind the progress, so every Pos after "Pos 0" repeats the
// size.
TEST(OpenFileTest, RowsThatBeginInsideATrackCutOffByTheEndOfTheFileFollowIt) {
    testsupport::ScratchDirectory dir;
    // The track has no end: it runs to the end of the file, and takes the window passes there
    // before the two streams inside it are listed.
    const ContainerBuilder movie =
        ContainerBuilder().Gap(3, 'v').TrackHeader("DE").Stream(10).Gap(40, 'v').Stream(2);
    const std::string path = dir.Write("cut.dat", movie.bytes);
    StreamCatalogue catalogue;
    RecordingScanHost host(path);

    OpenFile(catalogue, host);

    // The last stream ends with the file, so no pass runs after the third row. That gives three
    // passes and six Pos calls before "Pos 1".
    const auto size = static_cast<std::int64_t>(movie.bytes.size());
    EXPECT_EQ(testsupport::Listed(catalogue), (std::vector<Span>{{3, size}, {15, 34}, {74, size}}));
    const std::string end = "Pos " + std::to_string(size);
    EXPECT_EQ(host.CallsStartingWith("Pos"), (Calls{"Pos 0", end, end, end, end, end, "Pos 1"}));
    EXPECT_EQ(host.messages, Calls{"Founded *.asf: 3"});
}

// A host built with false makes the dialog fail, and the log stops right after "Dialog": no reset,
// and the earlier scan's path, spans, rows and status all remain.
TEST(OpenFileTest, CancellingTheDialogChangesNothing) {
    StreamCatalogue catalogue;
    RecordingScanHost host("/never/used.dat", false);
    FillAsAnEarlierScan(catalogue, host);

    OpenFile(catalogue, host);

    EXPECT_EQ(host.calls, (Calls{"Filter *.*|*.*", "Dialog"}));
    EXPECT_EQ(catalogue.ContainerPath(), "/earlier/old.dat");
    EXPECT_EQ(testsupport::Listed(catalogue), (std::vector<Span>{{0, 50}, {100, 150}, {200, 250}}));
    EXPECT_EQ(host.rows.size(), 3u);
    EXPECT_EQ(host.status, "old.dat");
}

// One path that OpenFile gives up on without a message.
struct SilentEndCase {
    const char* name;
    const char* entry;  // created as a directory, or left missing when empty
    bool isDirectory;
};

class SilentEndTest : public ::testing::TestWithParam<SilentEndCase> {};

// The reset (blank status, ClearRows, Repaint) comes before the file is checked, so the earlier
// results are gone. The command then ends with no file name in the status, no progress range and
// no exception.
TEST_P(SilentEndTest, APathThatNamesNoFileEndsTheCommandSilentlyAfterTheReset) {
    testsupport::ScratchDirectory dir;
    const std::string path = dir / GetParam().entry;
    if (GetParam().isDirectory) {
        std::filesystem::create_directory(path);
    }
    StreamCatalogue catalogue;
    RecordingScanHost host(path);
    FillAsAnEarlierScan(catalogue, host);

    OpenFile(catalogue, host);

    // Without "Status " + name and the Min/Max calls, the run stopped right after the reset.
    EXPECT_EQ(host.calls,
              (Calls{"Filter *.*|*.*", "Dialog", "Status ", "FileName", "ClearRows", "Repaint"}));
    EXPECT_EQ(catalogue.ContainerPath(), path);
    EXPECT_EQ(catalogue.StreamCount(), 0);
    EXPECT_EQ(catalogue.EndCount(), 0);
    EXPECT_TRUE(host.rows.empty());
    EXPECT_EQ(host.status, "");
}

INSTANTIATE_TEST_SUITE_P(Paths, SilentEndTest,
                         ::testing::Values(SilentEndCase{"MissingFile", "gone.dat", false},
                                           SilentEndCase{"Directory", "folder.dat", true}),
                         [](const ::testing::TestParamInfo<SilentEndCase>& row) {
                             return std::string(row.param.name);
                         });

// Runs the same file twice, once through the dialog and once given directly. The second host's own
// path is never asked for, because OpenContainer takes the path as an argument.
TEST(OpenFileTest, OpenContainerScansAPathGivenToTheProgramAsOpenFileDoesAfterItsDialog) {
    testsupport::ScratchDirectory dir;
    const std::string path =
        dir.Write("two.dat", ContainerBuilder().Stream(10).Stream(3).Gap(5, 'x').bytes);
    StreamCatalogue dialogCatalogue;
    RecordingScanHost dialogHost(path);
    OpenFile(dialogCatalogue, dialogHost);
    StreamCatalogue catalogue;
    RecordingScanHost host("/never/used.dat");
    FillAsAnEarlierScan(catalogue, host);

    catalogue::OpenContainer(catalogue, host, path);

    // Only the dialog's three calls are removed. Every other call, including each Pos and Pump,
    // must match in order.
    Calls withoutDialog = dialogHost.calls;
    std::erase_if(withoutDialog, [](const std::string& call) {
        return call.starts_with("Filter") || call == "Dialog" || call == "FileName";
    });
    EXPECT_EQ(host.calls, withoutDialog);
    EXPECT_EQ(catalogue.ContainerPath(), path);
    EXPECT_EQ(testsupport::Listed(catalogue), testsupport::Listed(dialogCatalogue));
    EXPECT_EQ(host.rows, dialogHost.rows);
}

// A path that OpenContainer reports as a failure, unlike OpenFile's silent end in SilentEndTest.
struct NotAFileCase {
    const char* name;
    // Puts something other than a regular file at path.
    void (*make)(const std::string& path);
    // The failure text: these two around the path.
    const char* before;
    const char* after;
};

class OpenContainerNotAFileTest : public ::testing::TestWithParam<NotAFileCase> {};

// The failure comes after the reset but before the status shows the file name, so the log holds
// only the three reset calls.
TEST_P(OpenContainerNotAFileTest, IsReportedAfterTheReset) {
    testsupport::ScratchDirectory dir;
    const std::string path = dir / "given.dat";
    GetParam().make(path);
    StreamCatalogue catalogue;
    RecordingScanHost host("/never/used.dat");
    FillAsAnEarlierScan(catalogue, host);

    EXPECT_EQ(testsupport::FailureText([&] { catalogue::OpenContainer(catalogue, host, path); }),
              GetParam().before + path + GetParam().after);

    EXPECT_EQ(host.calls, (Calls{"Status ", "ClearRows", "Repaint"}));
    EXPECT_EQ(catalogue.ContainerPath(), path);
    EXPECT_EQ(catalogue.StreamCount(), 0);
    EXPECT_TRUE(host.rows.empty());
}

// A missing path and a directory fail with the system's text for the failed open. A named pipe is
// refused with the scan's own wording.
INSTANTIATE_TEST_SUITE_P(
    Paths, OpenContainerNotAFileTest,
    ::testing::Values(
        NotAFileCase{"Missing", [](const std::string&) {}, "Cannot open file \"",
                     "\". No such file or directory"},
        NotAFileCase{"Directory",
                     [](const std::string& path) { std::filesystem::create_directory(path); },
                     "Cannot open file \"", "\". Is a directory"},
        NotAFileCase{"NamedPipe", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); },
                     "Cannot scan file \"", "\": it is a named pipe, not a regular file"}),
    [](const ::testing::TestParamInfo<NotAFileCase>& row) { return std::string(row.param.name); });

struct FailureCase {
    const char* name;
    // Makes the container at path fail to load; returns the failure text expected.
    std::string (*prepare)(const std::string& path);
};

class LoadFailureTest : public ::testing::TestWithParam<FailureCase> {};

// Each case arms a fault hook for the path before the run. ScopedClear is declared before the
// hooks are set, so a hook does not outlive this test.
TEST_P(LoadFailureTest, EndsTheCommandWithTheFailureAndAnEmptyList) {
    testsupport::ScratchDirectory dir;
    const std::string path = dir.Write("music.dat", ContainerBuilder().Stream(10).bytes);
    testsupport::faults::ScopedClear clearFaults;
    const std::string expectedText = GetParam().prepare(path);
    StreamCatalogue catalogue;
    RecordingScanHost host(path);
    FillAsAnEarlierScan(catalogue, host);

    // The text keeps its default when OpenFile returns without throwing, so a missing failure
    // shows up in the comparison.
    std::string text = "(no failure)";
    try {
        OpenFile(catalogue, host);
    } catch (const platform::Error& error) {
        text = error.what();
    }

    // The status already shows the file name, but no Min call was made: the failure came before
    // the progress range was set.
    EXPECT_EQ(text, expectedText);
    EXPECT_EQ(catalogue.ContainerPath(), path);
    EXPECT_EQ(catalogue.StreamCount(), 0);
    EXPECT_EQ(catalogue.EndCount(), 0);
    EXPECT_TRUE(host.rows.empty());
    EXPECT_EQ(host.status, "music.dat");
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.CallsStartingWith("Min").empty()) << "the progress range stays as it was";

    // The failed scan is over: the next one runs.
    testsupport::faults::ClearAll();
    // With the hooks cleared and the file emptied, a second OpenFile must run through to its
    // message. That proves the failed scan did not leave the command thinking a scan was still
    // running.
    std::filesystem::resize_file(path, 0);
    OpenFile(catalogue, host);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Founded *.asf: 0"});
}

// Permission failures name the path. A short read gives a fixed text with no path: the 19-byte
// file fails after 7 bytes.
const FailureCase kFailureCases[] = {
    {"Unreadable",
     [](const std::string& path) {
         testsupport::faults::FailOpen(path, EACCES);
         return "Cannot open file \"" + path + "\". Permission denied";
     }},
    {"ReadFallsShort",
     [](const std::string& path) {
         testsupport::faults::FailReadAfter(path, 7);
         return std::string("Stream read error");
     }},
};

INSTANTIATE_TEST_SUITE_P(Failures, LoadFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& row) {
                             return std::string(row.param.name);
                         });

// --- Files that are no regular file --------------------------------------------------------

struct OddFileCase {
    // One file that is not regular, with the wording its kind should get in the message.
    const char* name;
    // Makes the odd file at path; the object returned is kept alive while the command runs.
    std::function<std::shared_ptr<void>(const std::string& path)> make;
    const char* kind;
};

class OddFileTest : public ::testing::TestWithParam<OddFileCase> {};

// Refused after the status shows the name, but before any progress range or read. The pipe case
// checks that "before any read" in its own cleanup.
TEST_P(OddFileTest, IsRefusedBeforeAnythingIsReadWithAMessageThatSaysWhatItIs) {
    testsupport::ScratchDirectory dir;
    const std::string path = dir / "odd.dat";
    // Held until the test ends, so a pipe's writer end stays open while OpenFile runs.
    const std::shared_ptr<void> keep = GetParam().make(path);
    StreamCatalogue catalogue;
    RecordingScanHost host(path);
    FillAsAnEarlierScan(catalogue, host);

    EXPECT_EQ(
        testsupport::FailureText([&] { OpenFile(catalogue, host); }),
        "Cannot scan file \"" + path + "\": it is " + GetParam().kind + ", not a regular file");

    EXPECT_EQ(catalogue.ContainerPath(), path);
    EXPECT_EQ(catalogue.StreamCount(), 0);
    EXPECT_EQ(catalogue.EndCount(), 0);
    EXPECT_TRUE(host.rows.empty());
    EXPECT_EQ(host.status, "odd.dat");
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.CallsStartingWith("Min").empty()) << "the progress range stays as it was";
}

// A pipe with a writer and bytes waiting in it: the scan must not take a single one.
std::shared_ptr<void> PipeWithBytesWaiting(const std::string& path) {
    // Opening a FIFO with O_RDWR does not wait for a reader or writer on Linux, and O_NONBLOCK
    // keeps any read in the deleter from blocking.
    if (::mkfifo(path.c_str(), 0600) != 0) {
        throw std::runtime_error("cannot make the pipe");
    }
    // Holding both ends open lets the bytes wait in the pipe without a reader.
    auto fd =
        std::shared_ptr<int>(new int(::open(path.c_str(), O_RDWR | O_NONBLOCK)), [path](int* held) {
            char byte = 0;
            EXPECT_EQ(::read(*held, &byte, 1), 1) << "the bytes in the pipe were read";
            ::close(*held);
            delete held;
        });
    // Nine bytes: a start marker, then an end marker with its trailing byte, as in the other
    // tests' streams.
    if (*fd < 0 || ::write(*fd, "SCHlSCEl\x08", 9) != 9) {
        throw std::runtime_error("cannot fill the pipe");
    }
    return fd;
}

// Binding a Unix-domain socket creates a socket entry at path. That entry stays after the
// descriptor is closed, so nothing needs holding and nullptr is returned.
std::shared_ptr<void> SocketFile(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed and at most sizeof - 1 bytes are copied, so sun_path stays
    // null-terminated.
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        throw std::runtime_error("cannot make the socket");
    }
    ::close(fd);
    return nullptr;
}

// The two device cases are symbolic links, so the kind check must follow them. An endless device
// would keep a read going forever, and an empty one would look like an empty file.
const OddFileCase kOddFiles[] = {
    {"NamedPipeWithoutAWriter",
     [](const std::string& path) -> std::shared_ptr<void> {
         // An open that waited for a writer would never return.
         if (::mkfifo(path.c_str(), 0600) != 0) {
             throw std::runtime_error("cannot make the pipe");
         }
         return nullptr;
     },
     "a named pipe"},
    {"NamedPipeWithBytesWaiting", PipeWithBytesWaiting, "a named pipe"},
    {"EndlessCharacterDevice",
     [](const std::string& path) -> std::shared_ptr<void> {
         std::filesystem::create_symlink("/dev/zero", path);
         return nullptr;
     },
     "a character device"},
    {"EmptyCharacterDevice",
     [](const std::string& path) -> std::shared_ptr<void> {
         std::filesystem::create_symlink("/dev/null", path);
         return nullptr;
     },
     "a character device"},
    {"Socket", SocketFile, "a socket"},
};

INSTANTIATE_TEST_SUITE_P(Files, OddFileTest, ::testing::ValuesIn(kOddFiles),
                         [](const ::testing::TestParamInfo<OddFileCase>& row) {
                             return std::string(row.param.name);
                         });

// --- Failures and changes part-way through the read ------------------------------------------

// Streams all through a container of several read blocks, so that rows are listed before the
// read reaches the end.
ContainerBuilder ContainerOfSeveralBlocks() {
    // Forty streams with bodies of 1000 to 2443 bytes, each followed by 30000 filler bytes. That
    // makes 68860 + 40 × 9 + 1200000 = 1269220 bytes, so rows are listed long before the read
    // reaches 600000 or 700000.
    ContainerBuilder container;
    for (int i = 0; i < 40; ++i) {
        container.Stream(static_cast<std::size_t>(1000 + i * 37)).Gap(30000, 'x');
    }
    return container;
}

// A hook is either set before OpenFile runs or run from the pump. The unused one is null.
struct PartWayCase {
    const char* name;
    // Sets the failure up before the command runs, or at its first pump.
    std::function<void(const std::string& path)> beforeScan;
    std::function<void(const std::string& path)> atFirstPump;
};

class PartWayFailureTest : public ::testing::TestWithParam<PartWayCase> {};

// atFirstPump runs at each pump until one has seen a row, so a shrink or similar change lands
// before the read gets far. mostRowsAtAPump proves rows were listed before the failure took them
// back.
TEST_P(PartWayFailureTest, FailsWithAReadErrorAndTakesBackTheRowsListedSoFar) {
    testsupport::ScratchDirectory dir;
    const ContainerBuilder container = ContainerOfSeveralBlocks();
    const std::string path = dir.Write("music.dat", container.bytes);
    testsupport::faults::ScopedClear clearFaults;
    StreamCatalogue catalogue;
    RecordingScanHost host(path);
    std::size_t mostRowsAtAPump = 0;
    host.onPump = [&] {
        if (mostRowsAtAPump == 0 && GetParam().atFirstPump) {
            GetParam().atFirstPump(path);
        }
        mostRowsAtAPump = std::max(mostRowsAtAPump, host.rows.size());
        // At each pump, every catalogued stream has its row and its end.
        ASSERT_EQ(static_cast<std::size_t>(catalogue.StreamCount()), host.rows.size());
        ASSERT_EQ(catalogue.EndCount(), catalogue.StreamCount());
    };
    if (GetParam().beforeScan) {
        GetParam().beforeScan(path);
    }

    // Both causes, a failing read and a file that became shorter than its start size, must surface
    // as the same generic read error.
    EXPECT_EQ(testsupport::FailureText([&] { OpenFile(catalogue, host); }), "Stream read error");

    EXPECT_GT(mostRowsAtAPump, 0u) << "rows were listed before the failure";
    EXPECT_TRUE(host.rows.empty());
    EXPECT_EQ(catalogue.StreamCount(), 0);
    EXPECT_EQ(catalogue.EndCount(), 0);
    EXPECT_EQ(catalogue.ContainerPath(), path);
    EXPECT_EQ(host.status, "music.dat");
    EXPECT_TRUE(host.messages.empty());
    // Even a failed scan ends by setting the progress to 1.
    EXPECT_EQ(host.calls.back(), "Pos 1") << "the progress indicator is left empty";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PartWayFailureTest,
    ::testing::Values(PartWayCase{"ReadFailsPartWay",
                                  [](const std::string& path) {
                                      testsupport::faults::FailReadAfter(path, 700000);
                                  },
                                  nullptr},
                      PartWayCase{"FileShrinksWhileScanned", nullptr,
                                  [](const std::string& path) {
                                      std::filesystem::resize_file(path, 600000);
                                  }}),
    [](const ::testing::TestParamInfo<PartWayCase>& row) { return std::string(row.param.name); });

// The appended streams must not be listed: the scan stops at the size the file had when it began.
TEST(OpenFileTest, AFileThatGrowsWhileScannedIsListedAsItWasWhenTheScanBegan) {
    testsupport::ScratchDirectory dir;
    const ContainerBuilder container = ContainerOfSeveralBlocks();
    const std::string path = dir.Write("music.dat", container.bytes);
    StreamCatalogue catalogue;
    RecordingScanHost host(path);
    bool grown = false;
    // Appends once, at the first pump, while the scan is still inside the original bytes.
    host.onPump = [&] {
        if (!grown) {
            std::ofstream(path, std::ios::app | std::ios::binary)
                << ContainerBuilder().Stream(5).Stream(6).bytes;
            grown = true;
        }
    };

    OpenFile(catalogue, host);

    EXPECT_EQ(testsupport::Listed(catalogue), container.Expected());
    EXPECT_EQ(host.messages, std::vector<std::string>{"Founded *.asf: " +
                                                      std::to_string(container.Expected().size())});
}

// --- A container past every 32-bit limit ----------------------------------------------------

TEST(OpenFileTest, AContainerOfFiveGibibytesIsListedWithItsProgressScaledIntoRange) {
    constexpr std::int64_t kGibibyte = std::int64_t{1} << 30;
    constexpr std::int64_t kSize = 5 * kGibibyte;
    const std::string stream = "SCHl" + std::string(100, 's') + testsupport::Bytes("SCEl\x08");
    // Streams before 2 GiB, across the 2 GiB and the 4 GiB offsets, and closing the file.
    const std::vector<Span> expected = {{1000, 1109},
                                        {2 * kGibibyte - 50, 2 * kGibibyte + 59},
                                        {4 * kGibibyte - 4, 4 * kGibibyte + 105},
                                        {kSize - 109, kSize}};
    // Each island is the same 109-byte stream: a 4-byte start, 100 bytes, and a 5-byte end. The
    // second crosses 2 GiB, the third's start marker ends exactly at 4 GiB, and the fourth ends at
    // the file end, 5 GiB.
    std::map<std::int64_t, std::string> islands;
    for (const Span& span : expected) {
        islands[span.start] = stream;
    }
    testsupport::ScratchDirectory dir;
    const std::string path = dir / "disc.iso";
    testsupport::WriteSparseFile(path, kSize, islands);
    StreamCatalogue catalogue;
    RecordingScanHost host(path);

    OpenFile(catalogue, host);

    EXPECT_EQ(testsupport::Listed(catalogue), expected);
    EXPECT_EQ(host.rows, (std::vector<std::string>{"disc.iso1.asf", "disc.iso2.asf",
                                                   "disc.iso3.asf", "disc.iso4.asf"}));
    EXPECT_EQ(host.messages, std::vector<std::string>{"Founded *.asf: 4"});
    // Every figure divided by 3, the smallest divisor that brings 5 GiB under 2^31.
    EXPECT_EQ(host.CallsStartingWith("Min"), std::vector<std::string>{"Min 1"});
    EXPECT_EQ(host.CallsStartingWith("Max"),
              std::vector<std::string>{"Max " + std::to_string(kSize / 3)});
    const std::vector<std::string> positions = host.CallsStartingWith("Pos");
    EXPECT_EQ(positions.back(), "Pos 1");
    // The last window's end, the file size, is logged divided by 3, and then "Pos 1" follows.
    EXPECT_EQ(positions[positions.size() - 2], "Pos " + std::to_string(kSize / 3));
    EXPECT_EQ(host.progress.Position(), 1);
}

TEST(OpenFileTest, OpenFileDuringAScanDoesNothingAndTheScanGoesOn) {
    testsupport::ScratchDirectory dir;
    const ContainerBuilder container = ContainerBuilder().Stream(10).Gap(150000).Stream(20);
    const std::string path = dir.Write("music.dat", container.bytes);
    const std::string other = dir.Write("other.dat", ContainerBuilder().Stream(1).bytes);
    StreamCatalogue catalogue;
    RecordingScanHost host(path);
    RecordingScanHost otherHost(other);
    // Each pump tries to start a second scan through both hosts. otherHost must log no call, and
    // only one Dialog may appear, so the running scan's path and rows stay as they were.
    host.onPump = [&] {
        OpenFile(catalogue, host);
        OpenFile(catalogue, otherHost);
        ScanContainer(catalogue, otherHost);
    };

    OpenFile(catalogue, host);

    EXPECT_TRUE(otherHost.calls.empty());
    EXPECT_EQ(host.CallsStartingWith("Dialog").size(), 1u);
    EXPECT_EQ(catalogue.ContainerPath(), path);
    EXPECT_EQ(testsupport::Listed(catalogue), container.Expected());
    EXPECT_EQ(host.rows, (std::vector<std::string>{"music.dat1.asf", "music.dat2.asf"}));
    EXPECT_EQ(host.messages, std::vector<std::string>{"Founded *.asf: 2"});

    // Once the scan is over, Open File works again.
    host.onPump = nullptr;
    // With no pump hook, the same catalogue takes the other file's single stream: [0, 10) for
    // Stream(1).
    OpenFile(catalogue, otherHost);
    EXPECT_EQ(testsupport::Listed(catalogue), (std::vector<Span>{{0, 10}}));
}

// Stream(0) makes the smallest span, 9 bytes. Each listed span of at least 9 bytes shows that both
// its start and its end were filled before the pump.
TEST(OpenFileTest, EveryListedRowHasBothEntriesAtEveryPump) {
    testsupport::ScratchDirectory dir;
    const std::string path = dir.Write(
        "music.dat", ContainerBuilder().Stream(10).Stream(120000).Gap(100).Stream(0).bytes);
    StreamCatalogue catalogue;
    RecordingScanHost host(path);
    int pumps = 0;
    host.onPump = [&] {
        ++pumps;
        ASSERT_EQ(catalogue.StreamCount(), catalogue.EndCount());
        ASSERT_EQ(static_cast<std::size_t>(catalogue.StreamCount()), host.rows.size());
        // The file is 19 + 120009 + 100 + 9 = 120137 bytes. The second stream runs past its pass's
        // 100000-byte window, and the third ends at the file end, so no fourth pass runs.
        for (const Span& span : testsupport::Listed(catalogue)) {
            EXPECT_GE(span.end - span.start, 9);
        }
    };

    OpenFile(catalogue, host);

    EXPECT_EQ(pumps, 6) << "two pumps in each of three passes";
    EXPECT_EQ(catalogue.StreamCount(), 3);
}

// Scanning the same file again logs the same calls and rows. Scanning a file with fewer streams
// then leaves none of the three earlier rows behind.
TEST(OpenFileTest, ANewScanReplacesTheLastOneAndRepeatsItExactly) {
    testsupport::ScratchDirectory dir;
    const ContainerBuilder many = ContainerBuilder().Stream(1).Gap(3).Stream(2).Stream(3);
    const ContainerBuilder one = ContainerBuilder().Gap(9).Stream(4);
    const std::string manyPath = dir.Write("many.dat", many.bytes);
    const std::string onePath = dir.Write("one.dat", one.bytes);
    StreamCatalogue catalogue;

    RecordingScanHost first(manyPath);
    OpenFile(catalogue, first);
    RecordingScanHost again(manyPath);
    OpenFile(catalogue, again);
    EXPECT_EQ(testsupport::Listed(catalogue), many.Expected());
    EXPECT_EQ(again.rows, first.rows);
    EXPECT_EQ(again.calls, first.calls);

    RecordingScanHost fewer(onePath);
    OpenFile(catalogue, fewer);
    EXPECT_EQ(testsupport::Listed(catalogue), one.Expected());
    EXPECT_EQ(catalogue.StreamCount(), 1);
    EXPECT_EQ(fewer.rows, std::vector<std::string>{"one.dat1.asf"});
}

}  // namespace
