// The copy of a range of one file into another: every byte as it is, and the source's holes as
// holes, wherever the range begins and ends.
#include "platform/files/RangeCopy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/Errors.h"
#include "tests/support/FailureText.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"

namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
// Room for the file system's blocks around the data that a copy holds.
constexpr std::int64_t kBlockSlackBytes = 64 * 1024;

class RangeCopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // 16 MiB, of which three islands of data: at the start, in the middle, at the end.
        testsupport::WriteSparseFile(source_, kSize,
                                     {{0, std::string(4096, 'a')},
                                      {8 * kMiB, std::string(4096, 'b')},
                                      {kSize - 4096, std::string(4096, 'c')}});
        whole_ = testsupport::ReadFile(source_);
    }

    // Copies [start, end) of the source into a new file, through a buffer of bufferBytes, with
    // what earlier copies found out about the source when known is given.
    void Copy(std::int64_t start, std::int64_t end, std::size_t bufferBytes,
              platform::RangeCopy::KnownData* known) const {
        const platform::FileHandle in = platform::OpenForReading(source_);
        const platform::FileHandle out = platform::CreateNewFile(target_, 0600);
        std::vector<std::uint8_t> buffer(bufferBytes);
        platform::RangeCopy copy(in, start, end, buffer, known);
        while (copy.ReadPiece()) {
            copy.WritePiece(out);
        }
        copy.Finish(out);
        EXPECT_EQ(copy.Position(), end);
    }

    static constexpr std::int64_t kSize = 16 * kMiB;
    testsupport::ScratchDirectory dir_;
    const std::string source_ = dir_ / "container";
    const std::string target_ = dir_ / "copy";
    std::string whole_;
};

TEST_F(RangeCopyTest, CopiesEveryByteAndKeepsTheHolesAsHoles) {
    struct Case {
        const char* name;
        std::int64_t start;
        std::int64_t end;
        std::int64_t dataBytes;  // how many bytes of the range are data
    };
    const std::vector<Case> cases{
        {"all of it", 0, kSize, 3 * 4096},
        {"from data into a hole", 100, 4 * kMiB, 4096 - 100},
        {"from a hole into data", kMiB, 8 * kMiB + 100, 100},
        {"from data to the end", 8 * kMiB, kSize, 2 * 4096},
        {"a hole alone", 2 * kMiB, 3 * kMiB, 0},
        {"data alone", 8 * kMiB + 10, 8 * kMiB + 20, 10},
        {"nothing", 5, 5, 0},
    };
    // Each case alone, and all of them one after another sharing what they find out about the
    // source, as the copies of a batch do.
    for (const std::size_t bufferBytes : {std::size_t{1000}, platform::kCopyBufferBytes}) {
        platform::RangeCopy::KnownData shared;
        for (const Case& c : cases) {
            for (platform::RangeCopy::KnownData* known :
                 {static_cast<platform::RangeCopy::KnownData*>(nullptr), &shared}) {
                SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(bufferBytes) +
                             (known != nullptr ? ", shared" : ""));
                std::filesystem::remove(target_);
                Copy(c.start, c.end, bufferBytes, known);
                EXPECT_EQ(testsupport::ReadFile(target_),
                          whole_.substr(static_cast<std::size_t>(c.start),
                                        static_cast<std::size_t>(c.end - c.start)));
                EXPECT_LE(testsupport::AllocatedBytes(target_), c.dataBytes + kBlockSlackBytes);
            }
        }
    }
}

TEST_F(RangeCopyTest, ARangePastTheSourcesEndIsRefusedBeforeAnythingIsCopied) {
    const platform::FileHandle in = platform::OpenForReading(source_);
    std::vector<std::uint8_t> buffer(4096);
    EXPECT_EQ(
        testsupport::FailureText([&] { platform::RangeCopy(in, kSize - 10, kSize + 1, buffer); }),
        "Stream read error");
    EXPECT_EQ(testsupport::FailureText([&] { platform::RangeCopy(in, 20, 10, buffer); }),
              "Stream read error");
}

}  // namespace
