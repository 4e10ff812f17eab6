#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "bench/ContainerWriter.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"

namespace {

using bench::ContainerWriter;

// Bytes that differ from one place to the next, so that a piece out of place shows.
std::string Pattern(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 24);
    }
    return bytes;
}

class ContainerWriterTest : public ::testing::Test {
  protected:
    testsupport::ScratchDirectory dir_;
};

TEST_F(ContainerWriterTest, AppendedPiecesComeOutInOrderAcrossLargeWrites) {
    // Pieces from a byte to about 100 KB, some gathered into one write and some written as they
    // are, more than a megabyte together.
    const std::string path = dir_ / "appended.dat";
    std::string expected;
    ContainerWriter out(path);
    for (std::uint32_t i = 0; i < 40; ++i) {
        const std::string piece = Pattern(1 + i * 7919 % 100000, i);
        out.Append(piece);
        expected += piece;
        EXPECT_EQ(out.Appended(), static_cast<std::int64_t>(expected.size()));
    }
    out.Close();

    ASSERT_GT(expected.size(), std::size_t{1} << 20);
    EXPECT_TRUE(testsupport::ReadFile(path) == expected);
}

TEST_F(ContainerWriterTest, BytesAtOffsetsInALongerFileLeaveItSparse) {
    constexpr std::int64_t kLength = std::int64_t{16} << 20;
    constexpr std::int64_t kMiddle = (std::int64_t{8} << 20) + 12345;
    const std::string path = dir_ / "sparse.dat";
    const std::string first = Pattern(5000, 1);
    const std::string middle = Pattern(70000, 2);
    ContainerWriter out(path);
    out.SetLength(kLength);
    out.WriteAt(0, first);
    out.WriteAt(kMiddle, middle);
    out.Close();

    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, kLength);
    // What is written takes room on disk, the rest none (blocks of 512 bytes).
    EXPECT_LT(status.st_blocks * 512, std::int64_t{2} << 20);
    const std::string bytes = testsupport::ReadFile(path);
    ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), kLength);
    EXPECT_TRUE(bytes.compare(0, first.size(), first) == 0);
    EXPECT_TRUE(bytes.compare(kMiddle, middle.size(), middle) == 0);
    EXPECT_EQ(bytes.find_first_not_of('\0', first.size()), static_cast<std::size_t>(kMiddle));
    EXPECT_EQ(bytes.find_first_not_of('\0', kMiddle + middle.size()), std::string::npos);
}

TEST_F(ContainerWriterTest, FailuresNameTheFileAndTheReason) {
    const std::string missing = dir_ / "no-such-folder/container.dat";
    try {
        ContainerWriter out(missing);
        FAIL() << "a file in a missing folder was created";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "cannot create the benchmark container \"" + missing +
                                                 "\": No such file or directory");
    }

    // A full disk: what is appended is written at the latest when the file is closed, and the
    // failure is reported there instead of lost.
    ContainerWriter full("/dev/full");
    full.Append("SCHlSCEl\x08");
    try {
        full.Close();
        FAIL() << "a write to a full disk was taken as done";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot write the benchmark container \"/dev/full\": No space left on device");
    }
}

}  // namespace
