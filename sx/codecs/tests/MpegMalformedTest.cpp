// Damaged and refused streams of the MPEG-based codecs: a refusal names what it refuses and
// writes nothing; a stream that breaks off keeps what its good blocks decoded, and nothing if
// there was none. Never a crash, a hang or a read outside the input.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "sx/codecs/Decoder.h"
#include "tests/support/sx/MpegStreamBuilder.h"
#include "tests/support/sx/MpegTestEncoders.h"
#include "tests/support/sx/StreamBuilder.h"

namespace testsupport {
namespace {

// Generates `size` bytes, each the low 8 bits of one mt19937 draw; a fixed seed gives the same
// bytes on every run, so a damaged case is repeatable.
Bytes Noise(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(size);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(random());
    }
    return out;
}

// Splits the MP3 into frames, then splits each frame into granule frames, keeping stream order.
// For example, two frames of two granules each give four entries.
std::vector<Bytes> Granules(const Bytes& mp3) {
    std::vector<Bytes> out;
    for (const Bytes& frame : SplitMpegFrames(mp3)) {
        for (Bytes& granule : ToGranuleFrames(frame)) {
            out.push_back(std::move(granule));
        }
    }
    return out;
}

// Small streams of each codec: four blocks, so that a damaged third block leaves two good ones.
MpegStreamRecipe SmallStream(std::uint32_t codec, int channels) {
    // The signal is 4 × 2304 samples per channel, cut into blocks of 2304 frames each: two
    // 1152-sample frames for Layer II and Layer III, four 576-sample granules for the other codec.
    // Only Layer II and the granule streams pass a nonzero delay to IntoBlocks.
    MpegStreamRecipe recipe;
    recipe.codec = codec;
    recipe.channels = channels;
    recipe.sampleRate = 32000;
    if (codec == kCodecMpegLayer2) {
        const auto frames = SplitMpegFrames(
            EncodeLayer2(MpegTestSignal(4 * 2304, channels, 2), channels, 32000, 64));
        recipe.blocks = IntoBlocks(frames, 2, 1152, 481);
    } else if (codec == kCodecMpegLayer3) {
        const auto frames = SplitMpegFrames(
            EncodeLayer3(MpegTestSignal(4 * 2304, channels, 2), channels, 32000, 48, true));
        recipe.blocks = IntoBlocks(frames, 2, 1152, 0);
    } else if (channels <= 2) {
        const auto granules = Granules(
            EncodeLayer3(MpegTestSignal(4 * 2304, channels, 2), channels, 32000, 48, false));
        recipe.blocks = IntoBlocks(granules, 4, 576, 1105);
    } else {
        std::vector<std::vector<Bytes>> perChannel;
        for (int c = 0; c < channels; ++c) {
            perChannel.push_back(Granules(EncodeLayer3(
                MpegTestSignal(4 * 2304, 1, 3 + std::uint32_t(c)), 1, 32000, 32, false)));
        }
        // Channel 0's blocks carry the counts and the 1105 delay. The other channels add only
        // their area at the same block index, so their counts and delay do not matter. Every
        // channel must yield at least as many blocks as channel 0 for the index `b` to hold.
        const std::vector<MpegBlock> first = IntoBlocks(perChannel[0], 4, 576, 1105);
        for (std::size_t b = 0; b < first.size(); ++b) {
            MpegBlock block = first[b];
            for (int c = 1; c < channels; ++c) {
                block.areas.push_back(
                    IntoBlocks(perChannel[std::size_t(c)], 4, 576, 0)[b].areas[0]);
            }
            recipe.blocks.push_back(block);
        }
    }
    // The header total starts as the sum of the block counts; damage may reset it later.
    recipe.total = CountSum(recipe.blocks);
    return recipe;
}

// One row: which small stream to build, the damage done to its recipe after the clean decode, and
// the status the damaged decode must end with.
struct MalformedCase {
    const char* name;
    std::uint32_t codec;
    int channels;
    std::function<void(MpegStreamRecipe&)> damage;
    sx::Status status;
    // Blocks whose samples the output keeps (from the undamaged stream's decode), or -1 for a
    // refusal that keeps nothing.
    int goodBlocks;
};

// Gives gtest the case name to print, in place of a byte dump of the struct with its
// std::function.
void PrintTo(const MalformedCase& row, std::ostream* os) {
    *os << row.name;
}

// Replaces the first area of the block with noise of the same size, so block sizes and offsets
// stay as built and only the frame bytes become unreadable.
void GarbageInBlock(MpegStreamRecipe& recipe, std::size_t block) {
    recipe.blocks[block].areas[0] = Noise(recipe.blocks[block].areas[0].size(), 5);
}

// Zeros in place of every channel's frames from the given block on, the blocks' offset tables
// and sample counts left as they were; without a total the header no longer says how long the
// stream is.
std::function<void(MpegStreamRecipe&)> ZeroedFrom(std::size_t first, bool keepTotal) {
    // `first` and `keepTotal` are captured by value, so the returned function does not depend on
    // this call's arguments after it returns.
    return [first, keepTotal](MpegStreamRecipe& recipe) {
        for (std::size_t b = first; b < recipe.blocks.size(); ++b) {
            for (Bytes& area : recipe.blocks[b].areas) {
                std::fill(area.begin(), area.end(), 0);
            }
        }
        if (!keepTotal) {
            recipe.total.reset();
        }
    };
}

// goodBlocks 0 and -1 both lead to the test's no-output branch. 0 marks a decode that failed
// before any good block; -1 marks a refusal of the stream as a whole.
const MalformedCase kCases[]{
    {"Layer2NoFramesInFirstBlock", kCodecMpegLayer2, 2,
     [](MpegStreamRecipe& s) { GarbageInBlock(s, 0); }, sx::Status::MpegNoFrames, 0},
    {"Layer2NoFramesInThirdBlock", kCodecMpegLayer2, 2,
     [](MpegStreamRecipe& s) { GarbageInBlock(s, 2); }, sx::Status::MpegNoFrames, 2},
    {"Layer3MonoFrameInStereoStream", kCodecMpegLayer3, 2,
     [](MpegStreamRecipe& s) {
         // A mono Layer III frame prepended to block three's stereo frames, so the first frame met
         // there has the wrong channel count.
         const auto mono =
             SplitMpegFrames(EncodeLayer3(MpegTestSignal(2304, 1, 1), 1, 32000, 48, true));
         s.blocks[2].areas[0] = mono[0] + s.blocks[2].areas[0];
     },
     sx::Status::MpegChannelMismatch, 2},
    {"L3CustomReservedVersionInThirdBlock", kCodecL3Custom, 2,
     [](MpegStreamRecipe& s) { s.blocks[2].areas[0][1] = (s.blocks[2].areas[0][1] & 0x3F) | 0x40; },
     sx::Status::L3FrameCorrupt, 2},
    {"L3CustomPcmFrameFirst", kCodecL3Custom, 2,
     [](MpegStreamRecipe& s) {
         // A PCM-only frame of 8 zero samples with a count of 0 placed before the first granule,
         // so the stream begins with it and nothing decodes.
         s.blocks[0].areas[0] =
             PcmOnlyFrame(0, std::vector<std::int16_t>(8), 2) + s.blocks[0].areas[0];
     },
     sx::Status::L3FrameCorrupt, 0},
    {"L3CustomZeroedWithoutTotal", kCodecL3Custom, 2, ZeroedFrom(0, false),
     sx::Status::MpegNoFrames, 0},
    {"L3CustomZeroedWithTotal", kCodecL3Custom, 2, ZeroedFrom(0, true), sx::Status::MpegNoFrames,
     0},
    {"L3CustomThreeChannelsZeroedWithoutTotal", kCodecL3Custom, 3, ZeroedFrom(0, false),
     sx::Status::MpegNoFrames, 0},
    {"L3CustomZeroedFromThirdBlockWithoutTotal", kCodecL3Custom, 2, ZeroedFrom(2, false),
     sx::Status::MpegNoFrames, 2},
    {"Layer3ZeroedWithoutTotal", kCodecMpegLayer3, 2, ZeroedFrom(0, false),
     sx::Status::MpegNoFrames, 0},
    {"L3CustomStereoGranuleInThreeChannels", kCodecL3Custom, 3,
     [](MpegStreamRecipe& s) {
         // A stereo granule prepended to the third channel of the second block in a three-channel
         // stream, so only block one stays good.
         const auto stereo =
             Granules(EncodeLayer3(MpegTestSignal(2304, 2, 1), 2, 32000, 64, false));
         s.blocks[1].areas[2] = stereo[0] + s.blocks[1].areas[2];
     },
     sx::Status::MpegChannelMismatch, 1},
    {"Layer2ThreeChannels", kCodecMpegLayer2, 2, [](MpegStreamRecipe& s) { s.channels = 3; },
     sx::Status::UnsupportedChannels, -1},
    {"Layer1", kCodecMpegLayer2, 2, [](MpegStreamRecipe& s) { s.codec = 0x0E; },
     sx::Status::UnsupportedCodec, -1},
};

class MpegMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MpegMalformed, EndsAsExpected) {
    const MalformedCase& row = GetParam();
    // The undamaged stream is decoded first as the reference. The ASSERT stops the case if even
    // the clean stream fails, since nothing would be worth comparing.
    MpegStreamRecipe recipe = SmallStream(row.codec, row.channels);
    const sx::MemoryDecode clean = sx::DecodeToWav(BuildMpegStream(recipe));
    ASSERT_EQ(clean.result.problem.status, sx::Status::Ok);
    const std::vector<std::int16_t> all = ParseWav(clean.wav).samples;
    // Damage is applied only after the reference decode. Block counts stay as built, so goodCount
    // below reads the undamaged counts.
    row.damage(recipe);
    const sx::MemoryDecode decoded = sx::DecodeToWav(BuildMpegStream(recipe));
    EXPECT_EQ(decoded.result.problem.status, row.status) << sx::Describe(decoded.result.problem);
    // goodBlocks of 0 or -1: the decoder must say to drop the output and must write no WAV bytes.
    if (row.goodBlocks <= 0) {
        EXPECT_FALSE(decoded.result.KeepOutput());
        EXPECT_TRUE(decoded.wav.empty());
        return;
    }
    // What was kept is the start of the clean decode, and no more than the good blocks count.
    const std::vector<std::int16_t> kept = ParseWav(decoded.wav).samples;
    // Sums the frame counts of the good blocks, then multiplies by the channel count to get
    // interleaved samples. For example, stereo counts of 1199 and 2304 give a limit of 7006
    // samples.
    std::uint64_t goodCount = 0;
    for (int b = 0; b < row.goodBlocks; ++b) {
        goodCount += recipe.blocks[std::size_t(b)].count;
    }
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LE(kept.size(), goodCount * std::size_t(row.channels));
    // `kept` is the first range, so `all` must be at least as long. It is, because the kept
    // samples are bounded by the good blocks, which lie inside the clean decode.
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), all.begin()));
}

// Row names become test names, so each name must be unique and contain only letters and digits.
INSTANTIATE_TEST_SUITE_P(Streams, MpegMalformed, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(MpegMalformed, RefusalsNameTheCodec) {
    // A valid Layer II stream relabelled with codec 0x0E: the refusal text must carry the codec's
    // name.
    MpegStreamRecipe recipe = SmallStream(kCodecMpegLayer2, 2);
    recipe.codec = 0x0E;
    EXPECT_NE(
        sx::Describe(sx::DecodeToWav(BuildMpegStream(recipe)).result.problem).find("MPEG Layer I"),
        std::string::npos);
}

// Cut at every length past the header: the outcome is success or a cut, what is kept grows with
// the length and is always the start of the whole decode.
TEST(MpegEveryCut, KeepsAGrowingPrefixOfTheFullDecode) {
    // Covers each codec, and the three-channel stream with one mono stream per channel.
    const std::vector<std::pair<std::uint32_t, int>> kinds{
        {kCodecMpegLayer2, 2}, {kCodecMpegLayer3, 1}, {kCodecL3Custom, 2}, {kCodecL3Custom, 3}};
    for (const auto& [codec, channels] : kinds) {
        const Bytes full = BuildMpegStream(SmallStream(codec, channels));
        const std::vector<std::int16_t> all = ParseWav(sx::DecodeToWav(full).wav).samples;
        // The header size is the little-endian 16-bit value at bytes 4 and 5. For example, bytes
        // 40 00 give 64. Cuts start there, so every cut keeps the whole header.
        const std::size_t headerSize = full[4] | (full[5] << 8);
        std::uint64_t previous = 0;
        // The loop runs up to and including full.size(), so the last pass decodes the uncut
        // stream. Its frame count is the one checked after the loop.
        for (std::size_t length = headerSize; length <= full.size(); ++length) {
            const Bytes cut(full.begin(), full.begin() + std::ptrdiff_t(length));
            const sx::MemoryDecode decoded = sx::DecodeToWav(cut);
            const std::string where =
                "codec " + std::to_string(codec) + " cut at " + std::to_string(length);
            // ASSERT stops at the first bad length, avoiding one failure message per later cut.
            ASSERT_TRUE(decoded.result.problem.status == sx::Status::Ok ||
                        sx::IsCut(decoded.result.problem.status))
                << where << ": " << sx::Describe(decoded.result.problem);
            // A longer cut must never decode fewer frames than a shorter one.
            ASSERT_GE(decoded.result.frames, previous) << where;
            previous = decoded.result.frames;
            if (decoded.result.KeepOutput()) {
                const std::vector<std::int16_t> kept = ParseWav(decoded.wav).samples;
                ASSERT_TRUE(std::equal(kept.begin(), kept.end(), all.begin())) << where;
            }
        }
        // After the loop, `previous` holds the frame count of the uncut stream; times the channel
        // count, it must equal the interleaved sample count of the full decode.
        EXPECT_EQ(previous * std::uint64_t(channels), all.size()) << codec;
    }
}

}  // namespace
}  // namespace testsupport
