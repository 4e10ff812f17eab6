/*
 * Tests SequentialFile and KindOfFile: the kind reported for each sort of path entry, reading in
 * pieces of any size, opening pipes and devices without blocking, a size fixed at open, injected
 * read and open failures, and passing over holes in sparse files. ReadAll reads the way a reader
 * of the class would, alternating SkipHole and Read until AtEnd. The fixture gives each test a
 * scratch directory and clears the injected faults in TearDown, so one test's faults do not reach
 * the next.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/FileRoutines.h"
#include "platform/files/SequentialFile.h"
#include "tests/support/FailureText.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ScratchDirectory.h"

namespace fs = std::filesystem;

namespace {

using platform::FileKind;
using platform::SequentialFile;
using testsupport::FailureText;

// A socket file bound at path, closed again (the file stays).
void MakeSocketFile(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating zero, so the path must be strictly shorter;
    // the memcpy of size() + 1 bytes depends on this check.
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // bind creates the socket file at the path; closing the descriptor afterwards leaves that file
    // in place for KindOfFile to find.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
}

// Everything the file gives, read in pieces of at most piece bytes, with the holes it passes
// over as zeros; skipped counts the bytes passed over.
std::string ReadAll(SequentialFile& file, std::size_t piece, std::int64_t* skipped = nullptr) {
    std::string bytes;
    std::vector<std::uint8_t> buffer(piece);
    // Each round first passes over any hole at the current position, appending its length as zeros
    // so the result compares equal to the file's bytes, then reads at most piece bytes.
    while (!file.AtEnd()) {
        const std::int64_t hole = file.SkipHole();
        bytes.append(static_cast<std::size_t>(hole), '\0');
        if (skipped != nullptr) {
            *skipped += hole;
        }
        const std::size_t got = file.Read(buffer.data(), buffer.size());
        bytes.append(reinterpret_cast<const char*>(buffer.data()), got);
    }
    return bytes;
}

class SequentialFileTest : public ::testing::Test {
  protected:
    void TearDown() override { testsupport::faults::ClearAll(); }

    testsupport::ScratchDirectory dir_;
};

struct KindCase {
    const char* name;
    // Makes what the case names at path, or skips the test where it cannot be made.
    std::function<void(const std::string& path)> make;
    FileKind kind;
};

// Each KindCase builds one entry at the same path, "entry", inside the test's own scratch
// directory.
class FileKindTest : public SequentialFileTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(FileKindTest, TellsWhatStandsAtAPathWithoutOpeningIt) {
    const std::string path = dir_ / "entry";
    GetParam().make(path);
    EXPECT_EQ(platform::KindOfFile(path), GetParam().kind);
}

// The last argument names each generated test after its case, so a failure reads as, for example,
// Kinds/FileKindTest.TellsWhatStandsAtAPathWithoutOpeningIt/Socket.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FileKindTest,
    ::testing::Values(
        KindCase{"RegularFile", [](const std::string& path) { std::ofstream(path) << "x"; },
                 FileKind::Regular},
        KindCase{"LinkToARegularFile",
                 [](const std::string& path) {
                     // The target is written before the link is made, so the link resolves;
                     // expecting Regular shows that KindOfFile follows links.
                     std::ofstream(path + ".target") << "x";
                     fs::create_symlink(path + ".target", path);
                 },
                 FileKind::Regular},
        KindCase{"Directory", [](const std::string& path) { fs::create_directory(path); },
                 FileKind::Directory},
        KindCase{"NamedPipe",
                 [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
                 FileKind::NamedPipe},
        KindCase{"CharacterDevice",
                 [](const std::string& path) { fs::create_symlink("/dev/zero", path); },
                 FileKind::CharacterDevice},
        KindCase{"Socket", MakeSocketFile, FileKind::Socket},
        KindCase{"Nothing", [](const std::string&) {}, FileKind::Unknown},
        KindCase{"DanglingLink",
                 [](const std::string& path) { fs::create_symlink(path + ".gone", path); },
                 FileKind::Unknown}),
    [](const ::testing::TestParamInfo<KindCase>& row) { return std::string(row.param.name); });

TEST_F(SequentialFileTest, ReadsEveryByteOnceWhateverThePieceSize) {
    std::string bytes(70000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // i * 7 alone would repeat every 256 bytes; adding i / 251 shifts the pattern every 251
        // bytes, so a piece read twice or out of place changes the result.
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    }
    const std::string path = dir_.Write("c.dat", bytes);
    // With 4096-byte pieces the 70000 bytes take 17 full reads and a last one of 368; with 1 << 20
    // a single read takes the whole file.
    for (const std::size_t piece : {1u, 7u, 4096u, 1u << 20}) {
        SequentialFile file(path);
        EXPECT_EQ(file.Kind(), FileKind::Regular);
        EXPECT_EQ(file.Size(), 70000);
        EXPECT_EQ(ReadAll(file, piece), bytes) << "pieces of " << piece;
        EXPECT_EQ(file.Position(), 70000);
        std::uint8_t more = 0;
        // A read after the end returns 0 rather than failing.
        EXPECT_EQ(file.Read(&more, 1), 0u) << "nothing after the end";
    }
}

TEST_F(SequentialFileTest, OpensWhatIsNoRegularFileAtOnceAndTellsItsKind) {
    // Nobody writes to the pipe: an open that waited for a writer would never return.
    const std::string pipe = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // No writer ever opens the pipe, so this open must not wait for one; a pipe reports size 0.
    const SequentialFile opened(pipe);
    EXPECT_EQ(opened.Kind(), FileKind::NamedPipe);
    EXPECT_EQ(opened.Size(), 0);
    EXPECT_EQ(SequentialFile("/dev/zero").Kind(), FileKind::CharacterDevice);

    const std::string directory = dir_ / "sub";
    fs::create_directory(directory);
    // FailureText returns the message of what the constructor throws: "Cannot open file", the
    // quoted path, then the system's text for the error.
    EXPECT_EQ(FailureText([&] { SequentialFile file(directory); }),
              "Cannot open file \"" + directory + "\". Is a directory");
    const std::string missing = dir_ / "missing.dat";
    EXPECT_EQ(FailureText([&] { SequentialFile file(missing); }),
              "Cannot open file \"" + missing + "\". No such file or directory");
}

TEST_F(SequentialFileTest, ReadsAsMuchAsTheFileHeldWhenOpenedAndFailsWhenItShrinks) {
    const std::string path = dir_.Write("c.dat", std::string(10000, 'a'));
    std::vector<std::uint8_t> buffer(4000);

    SequentialFile growing(path);
    // The 5000 bytes are appended after the open, so ReadAll still stops at the 10000 bytes
    // present when the file was opened.
    std::ofstream(path, std::ios::app) << std::string(5000, 'b');
    EXPECT_EQ(ReadAll(growing, 4000), std::string(10000, 'a'));

    SequentialFile shrinking(path);
    EXPECT_EQ(shrinking.Read(buffer.data(), buffer.size()), 4000u);
    // After 4000 bytes the file shrinks to 6000, so the next read of 4000 finds only 2000 and
    // fails instead of returning a short count.
    fs::resize_file(path, 6000);
    EXPECT_EQ(FailureText([&] { shrinking.Read(buffer.data(), buffer.size()); }),
              "Stream read error");
}

TEST_F(SequentialFileTest, AReadBeyondTheFaultTablesLimitFails) {
    const std::string path = dir_.Write("c.dat", std::string(10000, 'a'));
    testsupport::faults::FailReadAfter(path, 6000);
    SequentialFile file(path);
    std::vector<std::uint8_t> buffer(4000);
    EXPECT_EQ(file.Read(buffer.data(), 4000), 4000u);
    // This read would cover bytes 4000 to 8000, past the limit of 6000, so it fails.
    EXPECT_EQ(FailureText([&] { file.Read(buffer.data(), 4000); }), "Stream read error");
    // The failed read leaves the position at 4000, so 2000 more bytes reach the limit exactly.
    EXPECT_EQ(file.Read(buffer.data(), 2000), 2000u) << "up to the limit every read succeeds";
    EXPECT_EQ(FailureText([&] { file.Read(buffer.data(), 1); }), "Stream read error");

    // The injected EACCES shows up as the system's text "Permission denied" in the message.
    testsupport::faults::FailOpen(path, EACCES);
    EXPECT_EQ(FailureText([&] { SequentialFile refused(path); }),
              "Cannot open file \"" + path + "\". Permission denied");
}

TEST_F(SequentialFileTest, PassesOverTheHolesOfASparseFileAndGivesTheSameBytes) {
    constexpr std::int64_t kMebibyte = 1 << 20;
    const std::string path = dir_ / "sparse.dat";
    std::string expected(static_cast<std::size_t>(20 * kMebibyte), '\0');
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        for (const std::int64_t at : {std::int64_t{0}, 10 * kMebibyte, 10 * kMebibyte + 70000}) {
            const std::string island = "island at " + std::to_string(at);
            ASSERT_EQ(::pwrite(fd, island.data(), island.size(), at),
                      static_cast<ssize_t>(island.size()));
            expected.replace(static_cast<std::size_t>(at), island.size(), island);
        }
        // The file ends in a hole.
        ASSERT_EQ(::ftruncate(fd, 20 * kMebibyte), 0);
        ::close(fd);
    }

    SequentialFile file(path);
    std::int64_t skipped = 0;
    EXPECT_EQ(ReadAll(file, 256 * 1024, &skipped), expected);

    const int probe = ::open(path.c_str(), O_RDONLY);
    // SEEK_HOLE gives the offset of the first hole, or the file's end when the file system stores
    // none, hence the skip below.
    const off_t firstHole = ::lseek(probe, 0, SEEK_HOLE);
    ::close(probe);
    if (firstHole >= 20 * kMebibyte) {
        GTEST_SKIP() << "this file system keeps no holes, so there is nothing to pass over";
    }
    // The three islands hold only a few dozen bytes, so where holes are kept, more than 19 of the
    // 20 MiB must have been skipped rather than read.
    EXPECT_GT(skipped, 19 * kMebibyte) << "the holes were read rather than passed over";
}

}  // namespace
