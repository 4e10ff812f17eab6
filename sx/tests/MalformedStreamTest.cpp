// Damaged streams, one row each: a refusal writes nothing; a stream that breaks off after good
// blocks keeps what decoded, as a valid shorter WAV, and says why. Never a read outside the input.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "sx/ByteOrder.h"
#include "sx/codecs/Decoder.h"
#include "tests/support/sx/EveryCut.h"
#include "tests/support/sx/StreamBuilder.h"
#include "tests/support/sx/TestBytes.h"

namespace sx {
namespace {

using namespace testsupport;

using Bytes = std::vector<std::uint8_t>;

// Offsets of the blocks of a stream with little-endian sizes: 0 header, 1 count block, 2..4 the
// three data blocks, 5 the end block.
std::vector<std::size_t> BlockOffsets(const Bytes& stream) {
    std::vector<std::size_t> offsets;
    std::size_t at = 0;
    // Each block is read as at least 8 bytes whose second word, little-endian, is the whole
    // block's size, so adding it steps to the next block. The walk stops once fewer than 8 bytes
    // remain.
    while (at + 8 <= stream.size()) {
        offsets.push_back(at);
        at += LoadU32Le(&stream[at + 4]);
    }
    offsets.push_back(at);  // the end block, cut inside its size field
    return offsets;
}

// These index the result of BlockOffsets, following the layout described above it.
constexpr std::size_t kSecondData = 3;
constexpr std::size_t kEnd = 5;
constexpr std::uint32_t kBlock = 56;  // samples per data block

// Relative to a block's start, the rows write +4 for its size, +8 for its count and +0x10 for an
// entry of the offset table that follows the count.
void SetU32(Bytes& b, std::size_t at, std::uint32_t v) {
    StoreU32Le(&b[at], v);
}

struct MalformedCase {
    std::string name;
    std::function<void(StreamRecipe&)> adjust;  // the stream before the damage
    std::function<void(Bytes&, const std::vector<std::size_t>& blocks)> damage;
    Status status;
    // Whether KeepOutput must say the WAV is kept; when it is false the test also requires that no
    // WAV bytes were written.
    bool keep;
    // Frames the decode must report, counted over the blocks that came through whole.
    std::uint64_t frames;
    int problemBlock;  // index of the block the problem names, or -1
};

void PrintTo(const MalformedCase& row, std::ostream* os) {
    *os << row.name;
}

// With the total left out, the blocks alone decide where decoding stops; a written total can end
// it earlier, as the last row shows.
void NoTotal(StreamRecipe& s) {
    s.writeTotal = false;
}
void AsIs(StreamRecipe&) {}

// A fixed seed gives the same bytes on every run, since mt19937's sequence is fixed by the
// standard. The cast keeps each draw's low byte.
Bytes RandomBytes(std::size_t size) {
    std::mt19937 random(7);
    Bytes out(size);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(random());
    return out;
}

// Refusals before any data keep nothing. A fault in the second data block keeps exactly the first
// block's 56 frames and is reported at the second block's offset. A stream ending where the end
// block should start keeps all three blocks. A size reaching past the input counts as a cut, not a
// bad size. A total above the decoded 168 frames still keeps them. In the last row the damage sits
// in the third data block, which a total of 112 frames never reaches.
const std::vector<MalformedCase> kCases{
    {"Empty", AsIs, [](Bytes& b, auto&) { b.clear(); }, Status::NotAStream, false, 0, -1},
    {"RandomBytes", AsIs, [](Bytes& b, auto&) { b = RandomBytes(4096); }, Status::NotAStream, false,
     0, -1},
    {"Silence", AsIs, [](Bytes& b, auto&) { b.assign(4096, 0); }, Status::NotAStream, false, 0, -1},
    {"CutInsideHeader", AsIs, [](Bytes& b, auto&) { b.resize(12); }, Status::HeaderCut, false, 0,
     -1},
    {"HeaderOnly", NoTotal, [](Bytes& b, auto& at) { b.resize(at[2]); }, Status::MissingEndBlock,
     false, 0, 2},
    {"FirstDataBlockCountTooLarge", AsIs, [](Bytes& b, auto& at) { SetU32(b, at[2] + 8, 0x10000); },
     Status::BlockCountTooLarge, false, 0, 2},
    {"CutInsideSecondDataBlock", AsIs, [](Bytes& b, auto& at) { b.resize(at[kSecondData] + 20); },
     Status::BlockCut, true, kBlock, kSecondData},
    {"CutInsideSecondSizeField", AsIs, [](Bytes& b, auto& at) { b.resize(at[kSecondData] + 6); },
     Status::BlockCut, true, kBlock, kSecondData},
    {"SecondSizeBelowBlockHeader", AsIs,
     [](Bytes& b, auto& at) { SetU32(b, at[kSecondData] + 4, 4); }, Status::BadBlockSize, true,
     kBlock, kSecondData},
    {"SecondSizeAboveLimit", AsIs,
     [](Bytes& b, auto& at) { SetU32(b, at[kSecondData] + 4, 0x200000); }, Status::BadBlockSize,
     true, kBlock, kSecondData},
    {"SecondSizePastEndOfInput", AsIs,
     [](Bytes& b, auto& at) { SetU32(b, at[kSecondData] + 4, 0x8000); }, Status::BlockCut, true,
     kBlock, kSecondData},
    {"SecondCountTooLarge", AsIs,
     [](Bytes& b, auto& at) { SetU32(b, at[kSecondData] + 8, 0x10000); },
     Status::BlockCountTooLarge, true, kBlock, kSecondData},
    {"SecondCountNeedsMoreFramesThanItHolds", AsIs,
     [](Bytes& b, auto& at) { SetU32(b, at[kSecondData] + 8, 0xFFFF); }, Status::FramesPastBlock,
     true, kBlock, kSecondData},
    {"SecondChannelOffsetOutsideBlock", AsIs,
     [](Bytes& b, auto& at) { SetU32(b, at[kSecondData] + 0x10, 0x7FFFFFF0); },
     Status::ChannelOutsideBlock, true, kBlock, kSecondData},
    {"SecondBlockTooShortForItsTable", NoTotal,
     [](Bytes& b, auto& at) {
         // Shrink the block to its count and one offset, and end the stream right after it.
         SetU32(b, at[kSecondData] + 4, 0x10);
         // The input ends exactly where the shrunken 16-byte block claims to end, so the decoder
         // sees a whole block too short for its table rather than a cut.
         b.resize(at[kSecondData] + 0x10);
     },
     Status::BlockTooShort, true, kBlock, kSecondData},
    {"NoEndBlock", NoTotal, [](Bytes& b, auto& at) { b.resize(at[kEnd]); }, Status::MissingEndBlock,
     true, 3 * kBlock, kEnd},
    {"EndBlockCutAfterItsId", NoTotal, [](Bytes& b, auto& at) { b.resize(at[kEnd] + 4); },
     Status::Ok, true, 3 * kBlock, -1},
    {"ZeroWordInPlaceOfEndBlock", NoTotal, [](Bytes& b, auto& at) { SetU32(b, at[kEnd], 0); },
     Status::Ok, true, 3 * kBlock, -1},
    {"GarbageAfterEndBlock", NoTotal,
     [](Bytes& b, auto&) {
         // Bytes after the end block must be ignored, leaving every frame and an Ok status.
         const Bytes tail = RandomBytes(100);
         b.insert(b.end(), tail.begin(), tail.end());
     },
     Status::Ok, true, 3 * kBlock, -1},
    {"ForeignBlocksBetweenDataBlocks", AsIs,
     [](Bytes& b, auto& at) {
         // These are blocks the decoder must step over. BlockOffsets ran before this insert, so
         // the offsets no longer match, which is why this row names no block.
         const Bytes foreign{'M', 'V', 'h', 'd', 12,  0,   0, 0, 1, 2,
                             3,   4,   'S', 'C', 'L', 'l', 8, 0, 0, 0};
         // Inserted at the second data block's start, pushing it and every later block back by the
         // 20 bytes.
         b.insert(b.begin() + static_cast<std::ptrdiff_t>(at[kSecondData]), foreign.begin(),
                  foreign.end());
     },
     Status::Ok, true, 3 * kBlock, -1},
    {"TotalLargerThanTheBlocks", [](StreamRecipe& s) { s.totalOverride = 500; },
     [](Bytes&, auto&) {}, Status::FewerSamplesThanHeader, true, 3 * kBlock, -1},
    {"TotalReachedBeforeADamagedBlock", [](StreamRecipe& s) { s.totalOverride = 2 * kBlock; },
     [](Bytes& b, auto& at) { SetU32(b, at[4] + 8, 0x10000); }, Status::Ok, true, 2 * kBlock, -1},
};

class Malformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, EndsAsExpected) {
    const MalformedCase& row = GetParam();
    StreamRecipe recipe;
    recipe.kind = StreamKind::AdpcmR2;
    recipe.channels = 2;
    recipe.blockCounts = {kBlock, kBlock, kBlock};
    // The recipe is adjusted before encoding, so stream.expected describes the stream without its
    // damage.
    row.adjust(recipe);
    const EncodedStream stream = EncodeStream(recipe);
    Bytes bytes = stream.bytes;
    // Offsets come from the bytes as encoded, so each damage lambda addresses the blocks as they
    // were before its own change.
    const std::vector<std::size_t> blocks = BlockOffsets(bytes);
    row.damage(bytes, blocks);

    const MemoryDecode decoded = DecodeToWav(bytes);
    const DecodeResult& result = decoded.result;
    // Describe adds the decoder's own message to any failure report.
    EXPECT_EQ(result.problem.status, row.status) << Describe(result.problem);
    EXPECT_EQ(result.KeepOutput(), row.keep);
    EXPECT_EQ(result.frames, row.frames);
    if (row.problemBlock >= 0) {
        // A problem's offset must be the start of the block it names.
        EXPECT_EQ(result.problem.offset, static_cast<std::int64_t>(blocks[row.problemBlock]));
    }
    if (!row.keep) {
        EXPECT_TRUE(decoded.wav.empty());
        return;
    }
    // What was kept is a valid WAV holding exactly the good blocks' samples.
    const ParsedWav wav = ParseWav(decoded.wav);
    ASSERT_TRUE(wav.valid);
    // The stream has two channels, so row.frames frames are the first frames × 2 values of the
    // expected samples.
    const std::vector<std::int16_t> good(
        stream.expected.begin(),
        stream.expected.begin() + static_cast<std::ptrdiff_t>(row.frames * 2));
    EXPECT_EQ(wav.samples, good);
}

INSTANTIATE_TEST_SUITE_P(Streams, Malformed, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return row.param.name; });

// A source that hands out its bytes and then fails, as a file does on a read error.
class FailingSource : public ByteSource {
  public:
    // Only a reference is held, so the bytes must outlive the source, and failAt_ must not exceed
    // their size.
    FailingSource(const Bytes& bytes, std::size_t failAt) : bytes_(bytes), failAt_(failAt) {}
    std::size_t Read(std::uint8_t* dst, std::size_t size) override {
        // Reads never move past failAt_; once there, every read returns 0.
        const std::size_t take = std::min(size, failAt_ - pos_);
        std::copy_n(bytes_.data() + pos_, take, dst);
        pos_ += take;
        // Failed turns true only when a read yields nothing, so short reads before failAt are not
        // failures.
        failed_ = take == 0;
        return take;
    }
    bool Failed() const override { return failed_; }

  private:
    const Bytes& bytes_;
    std::size_t failAt_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

// Every failure point must give ReadError with nothing kept. This holds even at the end block
// after all data decoded, where a plain end of input keeps the frames.
TEST(ReadFailure, AnywhereInTheStreamIsAFailureWithNothingKept) {
    StreamRecipe recipe;
    recipe.channels = 2;
    recipe.blockCounts = {kBlock, kBlock, kBlock};
    recipe.writeTotal = false;
    const Bytes bytes = EncodeStream(recipe).bytes;
    const std::vector<std::size_t> blocks = BlockOffsets(bytes);
    // The points are: the first byte, inside the header, just before the count block, inside the
    // second data block's first word, inside its body, and the end block's start.
    for (std::size_t failAt : {std::size_t{0}, std::size_t{6}, blocks[1] - 1,
                               blocks[kSecondData] + 2, blocks[kSecondData] + 30, blocks[kEnd]}) {
        FailingSource source(bytes, failAt);
        VectorSink sink;
        const DecodeResult result = DecodeStream(source, sink);
        EXPECT_EQ(result.problem.status, Status::ReadError) << "failing at byte " << failAt;
        EXPECT_FALSE(result.KeepOutput()) << "failing at byte " << failAt;
    }
}

// Streams of a decoded codec that cannot be decoded as they stand: refused before any output,
// with the codec's name and what is missing.
TEST(CodecRefusals, NameTheCodecAndWhatTheStreamLacks) {
    struct Row {
        const char* name;
        std::string header;  // a whole header block; a data block and the end block follow
        Status status;
        const char* message;
    };
    const std::vector<Row> rows{
        {"DSP-ADPCM without coefficients", "5343486c10000000 50541000 fdff0000",
         Status::MissingCoefficients,
         "codec 0x12 (DSP-ADPCM) needs the coefficient table of channel 1, which the header "
         "does not hold"},
        {"DSP-ADPCM with coefficients for channel 1 only",
         "5343486c34000000 50541000 fd 820102 8f21" + std::string(66, '0') + "ff",
         Status::MissingCoefficients,
         "codec 0x12 (DSP-ADPCM) needs the coefficient table of channel 2, which the header "
         "does not hold"},
        {"VADPCM in a version-0 stream", "5343486c10000000 50540200 fdff0000",
         Status::UnsupportedLayout,
         "codec 0x06 (VADPCM) is not supported in streams of header version 0"},
        {"VADPCM without a codebook", "5343486c10000000 50540200 800101ff",
         Status::MissingCoefficients,
         "codec 0x06 (VADPCM) needs the coefficient table of channel 1, which the header does "
         "not hold"},
        {"VADPCM with a codebook too short for its counts",
         "5343486c18000000 50540200 800101 8f0400000002 ff0000", Status::MissingCoefficients,
         "codec 0x06 (VADPCM) needs the coefficient table of channel 1, which the header does "
         "not hold"},
    };
    for (const Row& row : rows) {
        // Every header is followed by the same data block and then the end block.
        const Bytes stream = HexBytes(
            row.header + "5343446c 18000000 1c000000 00000000 00000000 00000000" + "5343456c08");
        const MemoryDecode decoded = DecodeToWav(stream);
        EXPECT_EQ(decoded.result.problem.status, row.status) << row.name;
        // The whole message is compared, so the codec number, its name and the channel must all
        // appear exactly.
        EXPECT_EQ(Describe(decoded.result.problem), row.message) << row.name;
        EXPECT_TRUE(decoded.wav.empty()) << row.name;
    }
}

// Every integer from 0 through FlacEncoderFailed is taken as a Status. Each description must be
// non-empty, a single line, and unlike all the others.
TEST(StatusMessages, EveryStatusHasItsOwnLine) {
    std::set<std::string> seen;
    for (int s = 0; s <= static_cast<int>(Status::FlacEncoderFailed); ++s) {
        // The fields read here as status, a detail value and a block offset, with -1 meaning none;
        // the two exact messages below show how each is printed.
        const std::string line = Describe(Problem{static_cast<Status>(s), 17, -1});
        EXPECT_FALSE(line.empty()) << s;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_TRUE(seen.insert(line).second) << "repeated: " << line;
    }
    EXPECT_EQ(Describe(Problem{Status::UnknownPlatform, 0x0B, -1}), "unknown platform 0x0B");
    EXPECT_EQ(Describe(Problem{Status::BlockCut, 0, 1234}),
              "the stream is cut short inside a block (block at byte 1234)");
    EXPECT_TRUE(IsCut(Status::FramesPastBlock));
    EXPECT_FALSE(IsCut(Status::UnknownCodec));
    EXPECT_FALSE(IsCut(Status::ReadError));
}

}  // namespace
}  // namespace sx

namespace sx {
namespace {

using namespace testsupport;

// Cutting a stream at every length: past the header the decode never fails outright, never
// loses a sample a shorter cut kept, and what it keeps is the start of the full decode.
TEST(EveryCut, KeepsAGrowingPrefixOfTheFullDecode) {
    // Each stream kind is paired with the channel count it is cut with.
    const std::vector<std::pair<StreamKind, int>> kinds{
        {StreamKind::AdpcmR1, 2},          {StreamKind::AdpcmR3, 3},
        {StreamKind::StereoPacked, 2},     {StreamKind::Ima, 1},
        {StreamKind::Pcm8Interleaved, 2},  {StreamKind::FixedLayoutPcm, 2},
        {StreamKind::PsAdpcmOldest, 2},    {StreamKind::PsAdpcmTable, 3},
        {StreamKind::DspAdpcmPrefixed, 2}, {StreamKind::Vadpcm, 2},
        {StreamKind::FixedIma, 2}};
    for (const auto& [kind, channels] : kinds) {
        StreamRecipe recipe;
        recipe.kind = kind;
        recipe.channels = channels;
        // Uneven block counts, with uncompressed frames mixed in every second frame, put the cut
        // points inside blocks of different shapes.
        recipe.blockCounts = {40, 57, 28};
        recipe.pcmFrameEvery = 2;
        const Bytes full = EncodeStream(recipe).bytes;
        // The full decode is the reference that every cut's output is held against.
        const std::vector<std::int16_t> all = ParseWav(DecodeToWav(full).wav).samples;
        // The second argument is the header block's own size field, so the cuts begin past the
        // header.
        const EveryCutFindings cuts = CutAtEveryLength(full, LoadU32Le(&full[4]));
        // An empty problem means no cut broke the rules.
        EXPECT_EQ(cuts.problem, "") << StreamKindName(kind);
        // WAV samples are interleaved one per channel per frame, so frames × channels must equal
        // the full decode's sample count.
        EXPECT_EQ(cuts.frames * channels, all.size()) << StreamKindName(kind);
    }
}

}  // namespace
}  // namespace sx
