#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/ContainerReader.h"
#include "tests/support/ContainerBuilder.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/StreamRule.h"

namespace {

using catalogue::ContainerReader;
using catalogue::FoundStream;
using testsupport::Span;

// The streams that the reader finds in the file, read in blocks of blockBytes. After every block
// the streams found so far must be exactly those of expected whose start marker lies wholly
// below Settled(): the window passes rely on that to know when they may go on.
std::vector<Span> ReadInBlocks(const std::string& path, std::size_t blockBytes,
                               const std::vector<Span>& expected) {
    // 0 stands for the normal size.
    ContainerReader reader(path, blockBytes != 0 ? blockBytes : catalogue::kReadBlockBytes);
    std::vector<Span> found;
    do {
        reader.ReadBlock();
        while (const std::optional<FoundStream> stream = reader.Finder().TakeStream()) {
            found.push_back({stream->start, stream->end});
        }
        std::vector<Span> settled;
        for (const Span& span : expected) {
            if (span.start + 4 <= reader.Finder().Settled()) {
                settled.push_back(span);
            }
        }
        EXPECT_EQ(found, settled) << "settled up to " << reader.Finder().Settled();
    } while (!reader.Done());
    return found;
}

class ContainerReaderTest : public ::testing::Test {
  protected:
    testsupport::ScratchDirectory dir_;
};

class RandomContainerReaderTest : public ContainerReaderTest,
                                  public ::testing::WithParamInterface<unsigned> {};

TEST_P(RandomContainerReaderTest, FindsWhatTheRuleFindsWhateverTheBlockSize) {
    const std::string bytes = testsupport::RandomContainer(GetParam());
    const std::string path = dir_.Write("random.dat", bytes);
    const std::vector<Span> expected = testsupport::StreamsByTheRule(bytes);
    for (const std::size_t blockBytes :
         {std::size_t{0}, std::size_t{65536}, std::size_t{4099}, std::size_t{7}}) {
        EXPECT_EQ(ReadInBlocks(path, blockBytes, expected), expected) << "blocks of " << blockBytes;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomContainerReaderTest, ::testing::Range(100u, 106u));

class RandomTracksReaderTest : public ContainerReaderTest,
                               public ::testing::WithParamInterface<unsigned> {};

TEST_P(RandomTracksReaderTest, FindsWhatTheRuleFindsWhateverTheBlockSize) {
    const std::string bytes = testsupport::RandomContainerWithTracks(GetParam());
    const std::string path = dir_.Write("random.dat", bytes);
    const std::vector<Span> expected = testsupport::StreamsByTheRule(bytes);
    for (const std::size_t blockBytes : {std::size_t{0}, std::size_t{4099}, std::size_t{7}}) {
        EXPECT_EQ(ReadInBlocks(path, blockBytes, expected), expected) << "blocks of " << blockBytes;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomTracksReaderTest, ::testing::Range(200u, 206u));

TEST_F(ContainerReaderTest, TrackMarkersSplitByEveryBlockBorderAreFound) {
    // Blocks of one to seventeen bytes split each header block, whose size field and form
    // decide, and each end at every one of their places.
    const std::string bytes =
        "xSH" + testsupport::Bytes("SHEN\x0c\0\0\0PT\0\0") + "SCHl" +
        testsupport::Bytes("SHFR\0\0\0\x10\x01\0\0\0GSTRSEEN\x08SHOW\x0c\0\0\0XXSE") +
        testsupport::Bytes("SCEl\x08SEFR\x08SHDE\x20\0\0\0PA");
    const std::string path = dir_.Write("split.dat", bytes);
    const std::vector<Span> expected = testsupport::StreamsByTheRule(bytes);
    ASSERT_EQ(expected.size(), 3u) << "a stream and two tracks; the last header is cut short";
    for (std::size_t blockBytes = 1; blockBytes <= 17; ++blockBytes) {
        EXPECT_EQ(ReadInBlocks(path, blockBytes, expected), expected) << "blocks of " << blockBytes;
    }
}

TEST_F(ContainerReaderTest, MarkersSplitByEveryBlockBorderAreFound) {
    // Blocks of one to five bytes split each marker at every one of its places.
    const std::string bytes = std::string("xSCHlab") + testsupport::Bytes("SCEl\x08") + "SCHl" +
                              testsupport::Bytes("SCEl\x08") + "SCSCHl" + "SCE" +
                              testsupport::Bytes("SCEl\x08") + "SCH";
    const std::string path = dir_.Write("split.dat", bytes);
    const std::vector<Span> expected = testsupport::StreamsByTheRule(bytes);
    ASSERT_EQ(expected, (std::vector<Span>{{1, 12}, {12, 21}, {23, 35}}));
    for (std::size_t blockBytes = 1; blockBytes <= 5; ++blockBytes) {
        EXPECT_EQ(ReadInBlocks(path, blockBytes, expected), expected) << "blocks of " << blockBytes;
    }
}

TEST_F(ContainerReaderTest, StreamsBetweenTheHolesOfASparseFileAreFoundAsInItsBytes) {
    constexpr std::int64_t kMebibyte = 1 << 20;
    // Islands of data in a file of holes, on the file system's 4 KiB blocks: a stream that ends
    // where a hole begins, one that begins where a hole ends and runs across holes, markers cut
    // in two by a hole (no markers), one that no end follows before a trailing hole, and tracks.
    const std::map<std::int64_t, std::string> islands = {
        {4096 - 13, "SCHl" + testsupport::Bytes("bodySCEl\x08")},
        {kMebibyte, "SCHl"},
        {2 * kMebibyte - 2, "SC"},
        {2 * kMebibyte + 4096, "Hl"},
        {3 * kMebibyte - 4, "SCEl"},
        {3 * kMebibyte + 4096, testsupport::Bytes("\x08")},
        {4 * kMebibyte - 5, testsupport::Bytes("SCEl\x08")},
        {9 * kMebibyte, "SCHl" + std::string(5000, 'b')},
        // A track that begins before a hole and ends after it; header ids whose size field or
        // form a hole cuts off, which the hole's zeros then decide against.
        {5 * kMebibyte - 12, testsupport::Bytes("SHEN\x0c\0\0\0PT\0\0")},
        {6 * kMebibyte - 6, testsupport::Bytes("SHFR\x0c\0")},
        {7 * kMebibyte - 10, testsupport::Bytes("SHDE\x10\0\0\0\x01\0")},
        {8 * kMebibyte, testsupport::Bytes("SEFR\x08SEDE\x08SEEN\x08")},
    };
    const std::int64_t size = 12 * kMebibyte;
    const std::string path = dir_ / "sparse.dat";
    testsupport::WriteSparseFile(path, size, islands);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (const auto& [at, island] : islands) {
        bytes.replace(static_cast<std::size_t>(at), island.size(), island);
    }

    const std::vector<Span> expected = testsupport::StreamsByTheRule(bytes);
    ASSERT_EQ(expected, (std::vector<Span>{{4096 - 13, 4096},
                                           {kMebibyte, 4 * kMebibyte},
                                           {5 * kMebibyte - 12, 8 * kMebibyte + 15},
                                           {9 * kMebibyte, size}}));
    for (const std::size_t blockBytes : {std::size_t{0}, std::size_t{4096}, std::size_t{3}}) {
        EXPECT_EQ(ReadInBlocks(path, blockBytes, expected), expected) << "blocks of " << blockBytes;
    }
}

TEST_F(ContainerReaderTest, AnEmptyFileIsReadAtOnceAndHoldsNoStream) {
    ContainerReader reader(dir_.Write("empty.dat", ""));
    EXPECT_TRUE(reader.Done());
    EXPECT_EQ(reader.Size(), 0);
    reader.ReadBlock();
    EXPECT_FALSE(reader.Finder().TakeStream());
}

}  // namespace
