/*
 * Tests that extracting one stream copies exactly its byte range into a target path, reading from
 * the container or, when the catalogue covers a folder, from the stream's own file. The fixture
 * builds a container with three streams and a target in a separate scratch folder. Each test
 * either reads the copy back, or, in the parameterized failure table, breaks one thing first and
 * then checks the failure text and what the target holds. Injected file faults are cleared after
 * each test so that none reaches the next. Sparse containers check offsets past 32 bits and that a
 * hole is copied without taking disk room.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "convert/Extraction.h"
#include "convert/StreamCopier.h"
#include "tests/support/CommandContainer.h"
#include "tests/support/ControlledPlatform.h"
#include "tests/support/FailureText.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileFaults.h"
#include "tests/support/HeldByOtherProcess.h"
#include "tests/support/RecordingCommandHost.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/StandIn.h"
#include "tests/support/WaitUntil.h"

namespace {

using catalogue::StreamCatalogue;
using convert::ExtractStream;

using testsupport::Container;
using testsupport::FailureText;

class ExtractionTest : public ::testing::Test {
  protected:
    void TearDown() override { testsupport::faults::ClearAll(); }

    testsupport::ScratchDirectory containerDir_;
    testsupport::ScratchDirectory programDir_;
    // Declared after both scratch folders because it is built from containerDir_, and members
    // initialize in declaration order; target_ likewise needs programDir_. The 3000-byte middle
    // stream gives the failure rows room to fail part way through, as at 1000 written bytes.
    Container container_ = testsupport::MakeContainer(
        containerDir_ / "music.big", {"first stream", std::string(3000, '\x7f'), "last"});
    std::string target_ = programDir_ / "temp.asf";
};

TEST_F(ExtractionTest, CopiesExactlyTheStreamsBytes) {
    // StreamCount is three here, so the first stream, the 3000-byte middle one and the last are
    // each extracted in turn into the same target.
    for (std::int32_t index = 0; index < container_.catalogue.StreamCount(); ++index) {
        ExtractStream(container_.catalogue, index, target_);

        const std::string copied = testsupport::ReadFile(target_);
        EXPECT_EQ(copied, container_.StreamBytes(index)) << "stream " << index;
        // Each stream starts with the four-byte start marker and closes with the five-byte end
        // marker.
        EXPECT_EQ(copied.substr(0, 4), "SCHl");
        EXPECT_EQ(copied.substr(copied.size() - 5), std::string("SCEl\x08"));
    }
    // The last stream closes the container: its copy runs to the container's last byte.
    EXPECT_EQ(container_.catalogue.StreamEnds().back(),
              static_cast<std::int64_t>(container_.bytes.size()));
}

// The rows of a folder come from many files: each is copied from its own, the files with the
// same offsets giving different bytes.
TEST_F(ExtractionTest, CopiesEachRowOfAFolderFromItsOwnFile) {
    const std::string tree = containerDir_ / "tree/";
    std::filesystem::create_directories(tree + "sub/deeper");
    testsupport::WriteFile(tree + "a.big", "xxSCHl from a SCEl\x08");
    testsupport::WriteFile(tree + "sub/b.big", "xxSCHl from b SCEl\x08yySCHl b2 SCEl\x08");
    StreamCatalogue catalogue;
    catalogue.ResetFolder(tree);
    catalogue.BeginFile("a.big");
    catalogue.Add(2, 19);
    // empty.big is never written and gets no rows, so it adds no index. Index 1 therefore falls on
    // the first stream of sub/b.big, which has the same range, 2 to 19, as the stream in a.big.
    catalogue.BeginFile("empty.big");
    catalogue.BeginFile("sub/b.big");
    catalogue.Add(2, 19);
    // The range 21 to 34 skips the two filler bytes "yy" that follow the first stream's 19 bytes.
    catalogue.Add(21, 34);

    const std::vector<std::string> expected = {"SCHl from a SCEl\x08", "SCHl from b SCEl\x08",
                                               "SCHl b2 SCEl\x08"};
    for (std::int32_t index = 0; index < 3; ++index) {
        ExtractStream(catalogue, index, target_);
        EXPECT_EQ(testsupport::ReadFile(target_), expected[static_cast<std::size_t>(index)])
            << index;
    }
}

TEST_F(ExtractionTest, ReplacesAnOlderTargetAndTakesTheContainerAsItIsNow) {
    // The older target is 10000 bytes, longer than stream 0, so an equal copy afterwards shows
    // that the file was replaced and not overwritten in place.
    testsupport::WriteFile(target_, std::string(10000, 'o'));
    std::string changed = container_.bytes;
    // The byte changes after the catalogue was built, and the copy must carry the change, so the
    // container has to be read at the time of extraction.
    changed[container_.catalogue.StreamStarts()[0] + 8] = '!';
    testsupport::WriteFile(container_.path, changed);

    ExtractStream(container_.catalogue, 0, target_);

    EXPECT_EQ(testsupport::ReadFile(target_), changed.substr(container_.catalogue.StreamStarts()[0],
                                                             container_.StreamBytes(0).size()));
}

TEST_F(ExtractionTest, ReadsOnlyTheStreamOfAContainerPastFourGibibytes) {
    // A sparse container of 5 GiB whose one stream sits at its very end, where no 32-bit offset
    // reaches: only the stream's range is read.
    constexpr std::int64_t kStart = (std::int64_t{5} << 30) - 4096;
    const std::string stream = testsupport::Stream(std::string(4096 - 13, 's'));
    {
        // O_TRUNC empties the container, and the pwrite at kStart then leaves everything before
        // the stream as a hole.
        const int fd = ::open(container_.path.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, stream.data(), stream.size(), kStart),
                  static_cast<ssize_t>(stream.size()));
        ::close(fd);
    }
    StreamCatalogue catalogue;
    catalogue.Reset(container_.path);
    catalogue.Add(kStart, kStart + static_cast<std::int64_t>(stream.size()));

    ExtractStream(catalogue, 0, target_);

    EXPECT_EQ(testsupport::ReadFile(target_), stream);
}

// A stream whose start and end markers lie 64 MiB apart across a hole of a sparse container, as
// the play and convert commands copy it and as the batch's copier does: the copy holds the same
// bytes and takes no more room on the disk than the stream's data.
TEST_F(ExtractionTest, AStreamAcrossAHoleIsCopiedWithTheHole) {
    // Layout: the head fills 4096 to 8192, the hole runs 67108864 bytes from there, and the tail
    // fills the last 4096 bytes. The stream is therefore 8192 + 67108864 bytes long and ends at
    // the file's end.
    constexpr std::int64_t kHoleBytes = 64 << 20;
    const std::string head = "SCHl" + std::string(4092, 'h');
    const std::string tail = std::string(4091, 't') + "SCEl\x08";
    testsupport::WriteSparseFile(container_.path, 4096 + kHoleBytes + 4096 + 4096,
                                 {{4096, head}, {4096 + 4096 + kHoleBytes, tail}});
    StreamCatalogue catalogue;
    catalogue.Reset(container_.path);
    catalogue.Add(4096, 4096 + 4096 + kHoleBytes + 4096);
    // The buffer starts filled with '?', so bytes missing from a short file show as '?' and are
    // not mistaken for the zeros of a hole.
    const auto piece = [](const std::string& path, std::int64_t offset, std::size_t length) {
        std::ifstream in(path, std::ios::binary);
        in.seekg(offset);
        std::string bytes(length, '?');
        in.read(bytes.data(), static_cast<std::streamsize>(length));
        return bytes;
    };

    struct Copier {
        const char* name;
        std::function<void(const std::string& target)> copy;
    };
    // Both ways of copying a stream run on the same catalogue range and must produce the same
    // file.
    const std::vector<Copier> copiers{
        {"play and convert",
         [&](const std::string& target) { ExtractStream(catalogue, 0, target); }},
        {"batch",
         [&](const std::string& target) {
             convert::StreamCopier copier(container_.path);
             EXPECT_TRUE(
                 copier.CopyTo(catalogue.StreamStarts()[0], catalogue.StreamEnds()[0], target));
         }},
    };
    for (const Copier& copier : copiers) {
        SCOPED_TRACE(copier.name);
        // The target is removed first so that the second copier cannot pass on the file left by
        // the first.
        std::filesystem::remove(target_);
        copier.copy(target_);
        EXPECT_EQ(std::filesystem::file_size(target_), head.size() + kHoleBytes + tail.size());
        EXPECT_EQ(piece(target_, 0, head.size() + 10), head + std::string(10, '\0'));
        // In the copy, the head's 4096 bytes and the hole come before the tail, so kHoleBytes +
        // 4096 - 10 starts 10 zero bytes before it.
        EXPECT_EQ(piece(target_, kHoleBytes + 4096 - 10, tail.size() + 10),
                  std::string(10, '\0') + tail);
        // The rest is a hole, which reads as zeros and takes no room.
        EXPECT_LT(testsupport::AllocatedBytes(target_), 1 << 20);
    }
}

// A failure case: what goes wrong, the text shown, and what the target holds afterwards.
struct FailureCase {
    const char* name;
    // Breaks something; gets the test's container, target and catalogue, and returns what
    // must stay alive while the extraction runs (may be null).
    std::function<std::shared_ptr<void>(Container&, std::string& target, std::int32_t& index)>
        arrange;
    // The expected text, with <container> and <target> standing for the full paths.
    std::string text;
    // What the target holds afterwards: "unchanged", "absent", or the number of stream bytes
    // written before the failure, as "prefix:<n>".
    std::string targetAfter;

    // Lets gtest print a failing parameter by its name instead of by its raw bytes.
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class ExtractionFailureTest : public ExtractionTest,
                              public ::testing::WithParamInterface<FailureCase> {};

// Only the first occurrence of each placeholder is replaced: "<container>" becomes the container's
// path, and a second "<target>" in one text would stay as it is.
std::string Expand(std::string text, const std::string& container, const std::string& target) {
    for (const auto& [placeholder, value] :
         {std::pair<std::string, std::string>{"<container>", container}, {"<target>", target}}) {
        const std::size_t at = text.find(placeholder);
        if (at != std::string::npos) {
            text.replace(at, placeholder.size(), value);
        }
    }
    return text;
}

TEST_P(ExtractionFailureTest, ShowsTheFailureAndLeavesTheTargetAsTheTableSays) {
    const FailureCase& c = GetParam();
    // The target holds known older bytes so that the "unchanged" rows can show the failed
    // extraction left it as it was.
    const std::string oldTarget = "the previous stream";
    testsupport::WriteFile(target_, oldTarget);
    testsupport::faults::ScopedClear clearFaults;
    // Index 1 is the 3000-byte middle stream, long enough for the read fault at 100 bytes and the
    // write fault at 1000 bytes to strike part way through.
    std::int32_t index = 1;
    std::string target = target_;
    // keep holds whatever arrange returned, such as another process keeping the target open, alive
    // until the checks are done.
    const std::shared_ptr<void> keep = c.arrange(container_, target, index);

    EXPECT_EQ(FailureText([&] { ExtractStream(container_.catalogue, index, target); }),
              Expand(c.text, container_.path, target));

    // Rows marked "ignore" match none of these branches, so what their target holds is not
    // checked.
    if (c.targetAfter == "unchanged") {
        EXPECT_EQ(testsupport::ReadFile(target), oldTarget);
    } else if (c.targetAfter == "absent") {
        EXPECT_FALSE(testsupport::Exists(target));
    } else if (c.targetAfter.rfind("prefix:", 0) == 0) {
        // substr(7) skips "prefix:", so "prefix:1000" expects the first 1000 bytes of the stream.
        const std::size_t written = std::stoul(c.targetAfter.substr(7));
        EXPECT_EQ(testsupport::ReadFile(target), container_.StreamBytes(index).substr(0, written));
    }
}

// Gives the lambdas that keep nothing the std::shared_ptr<void> return type that the table's
// std::function expects.
std::shared_ptr<void> Nothing() {
    return nullptr;
}

// The last argument names each instance after its row, so every row name must be unique and a
// valid test name.
INSTANTIATE_TEST_SUITE_P(
    Table, ExtractionFailureTest,
    ::testing::Values(
        FailureCase{"ContainerDeleted",
                    [](Container& c, std::string&, std::int32_t&) {
                        std::filesystem::remove(c.path);
                        return Nothing();
                    },
                    "Cannot open file \"<container>\". No such file or directory", "unchanged"},
        FailureCase{"ContainerLocked",
                    [](Container& c, std::string&, std::int32_t&) {
                        testsupport::faults::FailOpen(c.path, EACCES);
                        return Nothing();
                    },
                    "Cannot open file \"<container>\". Permission denied", "unchanged"},
        FailureCase{"ContainerShrunkByOneByte",
                    [](Container& c, std::string&, std::int32_t&) {
                        // Cutting the file to stream 1's end minus one drops that stream's last
                        // byte, so the read comes up one byte short.
                        std::filesystem::resize_file(c.path, c.catalogue.StreamEnds()[1] - 1);
                        return Nothing();
                    },
                    "Stream read error", "unchanged"},
        FailureCase{"ContainerReadFailsPartWay",
                    [](Container& c, std::string&, std::int32_t&) {
                        testsupport::faults::FailReadAfter(c.path, 100);
                        return Nothing();
                    },
                    "Stream read error", "unchanged"},
        FailureCase{"RowWithoutCatalogueEntry",
                    [](Container&, std::string&, std::int32_t& index) {
                        // The container has three streams, indexes 0 to 2, so 3 is one past the
                        // last.
                        index = 3;
                        return Nothing();
                    },
                    "Stream read error", "unchanged"},
        // A start without its end can no longer be listed; a row before the first has no
        // entry either.
        FailureCase{"RowBeforeTheFirst",
                    [](Container&, std::string&, std::int32_t& index) {
                        index = -1;
                        return Nothing();
                    },
                    "Stream read error", "unchanged"},
        FailureCase{"TargetIsADirectory",
                    [](Container&, std::string& target, std::int32_t&) {
                        // The target becomes temp.asf.dir/, a directory that already exists.
                        target += ".dir/";
                        std::filesystem::create_directory(target);
                        return Nothing();
                    },
                    "Cannot create file \"<target>\". Is a directory", "ignore"},
        FailureCase{"TargetDirectoryMissing",
                    [](Container&, std::string& target, std::int32_t&) {
                        // The folder gone is never created, so the file cannot be made in it and
                        // nothing appears at the target.
                        target =
                            std::filesystem::path(target).parent_path().string() + "/gone/temp.asf";
                        return Nothing();
                    },
                    "Cannot create file \"<target>\". No such file or directory", "absent"},
        FailureCase{"TargetNotWritable",
                    [](Container&, std::string& target, std::int32_t&) {
                        testsupport::faults::FailOpen(target, EACCES);
                        return Nothing();
                    },
                    "Cannot create file \"<target>\". Permission denied", "unchanged"},
        FailureCase{"TargetStillReadByARunningConverter",
                    [](Container&, std::string& target, std::int32_t&) -> std::shared_ptr<void> {
                        // The explicit return type is needed because make_shared yields a
                        // shared_ptr to HeldByOtherProcess. Another process keeps the target open
                        // for reading while the extraction runs.
                        return std::make_shared<testsupport::HeldByOtherProcess>(target, O_RDONLY);
                    },
                    "Cannot create file \"<target>\". Device or resource busy", "unchanged"},
        FailureCase{"DiskFull",
                    [](Container&, std::string& target, std::int32_t&) {
                        target += ".full";
                        // Opening the link succeeds, but writes through it to /dev/full fail for
                        // lack of space.
                        std::filesystem::create_symlink("/dev/full", target);
                        return Nothing();
                    },
                    "Stream write error", "ignore"},
        FailureCase{"WriteFailsPartWay",
                    [](Container&, std::string& target, std::int32_t&) {
                        testsupport::faults::FailWriteAfter(target, 1000);
                        return Nothing();
                    },
                    "Stream write error", "prefix:1000"}),
    [](const ::testing::TestParamInfo<FailureCase>& row) { return std::string(row.param.name); });

}  // namespace
