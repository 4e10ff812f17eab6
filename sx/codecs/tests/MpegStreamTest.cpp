// Whole streams of the MPEG-based codecs through the converter, against the library wrapper's
// decode of the same frames: plain Layer II and III, L3-custom with its PCM-only frames and
// with one mono stream per channel, and damaged streams of each.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "sx/codecs/Decoder.h"
#include "tests/support/sx/MpegStreamBuilder.h"
#include "tests/support/sx/MpegTestEncoders.h"
#include "tests/support/sx/StreamBuilder.h"

namespace testsupport {
namespace {

// Start delays in frames that the converter drops. Plain Layer III uses 0 (see the test below).
constexpr std::uint32_t kLayer2Delay = 481;
constexpr std::uint32_t kL3CustomDelay = 1105;

// Removes the first `frames` frames, that is frames × channels interleaved samples, capped at the
// vector's size. For example, 481 stereo frames remove 962 samples.
std::vector<std::int16_t> Drop(std::vector<std::int16_t> samples, std::size_t frames,
                               int channels) {
    const std::size_t n = std::min(samples.size(), frames * std::size_t(channels));
    samples.erase(samples.begin(), samples.begin() + std::ptrdiff_t(n));
    return samples;
}

// Keeps at most frames × channels samples; a shorter vector is left as it is.
std::vector<std::int16_t> Cut(std::vector<std::int16_t> samples, std::uint64_t frames,
                              int channels) {
    samples.resize(std::min<std::size_t>(samples.size(), frames * std::size_t(channels)));
    return samples;
}

// How the header total relates to the sum of block counts: equal, 1000 less, 5000 more, or not
// written.
enum class Total { BlockSum, Smaller, Larger, Absent };

struct PlainCase {
    const char* name;
    std::uint32_t codec;
    int channels;
    int rate;
    int kbps;
    std::size_t framesPerBlock;
    Total total;
    // Defaults used by every row that leaves these fields out. bitReservoir is read only for Layer
    // III.
    bool bigEndianFields = false;
    bool bitReservoir = true;
};

void PrintTo(const PlainCase& row, std::ostream* os) {
    *os << row.name;
}

const PlainCase kPlainCases[]{
    {"Layer2Stereo", kCodecMpegLayer2, 2, 44100, 192, 3, Total::BlockSum},
    {"Layer2MonoNoTotal", kCodecMpegLayer2, 1, 32000, 64, 2, Total::Absent},
    {"Layer2TotalMidFrame", kCodecMpegLayer2, 2, 48000, 160, 4, Total::Smaller},
    {"Layer2BigEndianFields", kCodecMpegLayer2, 2, 22050, 96, 3, Total::BlockSum, true},
    {"Layer3StereoReservoir", kCodecMpegLayer3, 2, 44100, 128, 3, Total::BlockSum},
    {"Layer3Mpeg2Mono", kCodecMpegLayer3, 1, 22050, 32, 5, Total::Smaller},
    {"Layer3Mpeg25Stereo", kCodecMpegLayer3, 2, 11025, 24, 2, Total::Absent},
    {"Layer3TotalPastTheBlocks", kCodecMpegLayer3, 2, 32000, 96, 3, Total::Larger},
};

class PlainMpeg : public ::testing::TestWithParam<PlainCase> {};

// The converter's output is the bare frames' decode with the start delay dropped and cut to the
// length; where the header promises more than the blocks hold, what they hold and a warning.
TEST_P(PlainMpeg, EqualsTheLibraryDecodeOfTheFrames) {
    const PlainCase& row = GetParam();
    const bool layer2 = row.codec == kCodecMpegLayer2;
    // One second of signal: `rate` frames.
    const auto signal = MpegTestSignal(std::size_t(row.rate), row.channels, 4);
    const Bytes frames =
        layer2 ? EncodeLayer2(signal, row.channels, row.rate, row.kbps)
               : EncodeLayer3(signal, row.channels, row.rate, row.kbps, row.bitReservoir);
    const std::vector<Bytes> split = SplitMpegFrames(frames);
    // 1152 frames per frame for Layer II and for Layer III at 32 kHz and above (MPEG-1), 576 for
    // Layer III below that (MPEG-2 and 2.5).
    const std::uint32_t spf = layer2 || row.rate >= 32000 ? 1152 : 576;
    const std::uint32_t delay = layer2 ? kLayer2Delay : 0;

    MpegStreamRecipe recipe;
    recipe.codec = row.codec;
    recipe.channels = row.channels;
    recipe.sampleRate = row.rate;
    recipe.bigEndianFields = row.bigEndianFields;
    recipe.blocks = IntoBlocks(split, row.framesPerBlock, spf, delay);
    const std::uint32_t sum = CountSum(recipe.blocks);
    // With no total, or a total larger than the blocks, the expected length is what the blocks
    // hold. Only Smaller shortens it.
    std::uint64_t length = sum;
    if (row.total == Total::BlockSum) {
        recipe.total = sum;
    } else if (row.total == Total::Smaller) {
        recipe.total = sum - 1000;  // inside a frame, inside the last block
        length = *recipe.total;
    } else if (row.total == Total::Larger) {
        // The header claims 5000 frames the blocks do not hold, so the decode must end with
        // FewerSamplesThanHeader and what the blocks give.
        recipe.total = sum + 5000;
    }

    const sx::MemoryDecode decoded = sx::DecodeToWav(BuildMpegStream(recipe));
    const sx::Status expectedStatus =
        row.total == Total::Larger ? sx::Status::FewerSamplesThanHeader : sx::Status::Ok;
    ASSERT_EQ(decoded.result.problem.status, expectedStatus)
        << sx::Describe(decoded.result.problem);
    // Reference: the library's decode of the bare frames, turned to 16-bit, with the delay dropped
    // and cut to the length.
    const std::vector<std::int16_t> expected =
        Cut(Drop(ToPcm16(DecodeMpegFloats(frames)), delay, row.channels), length, row.channels);
    // Checks that the reference itself is long enough, so a short library decode fails here rather
    // than as a sample mismatch.
    ASSERT_EQ(expected.size(), length * std::size_t(row.channels));
    const ParsedWav wav = ParseWav(decoded.wav);
    EXPECT_EQ(wav.sampleRate, std::uint32_t(row.rate));
    EXPECT_EQ(wav.channels, row.channels);
    EXPECT_EQ(wav.samples, expected);
}

INSTANTIATE_TEST_SUITE_P(Streams, PlainMpeg, ::testing::ValuesIn(kPlainCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct L3Stream {
    std::vector<Bytes> granules;
    std::vector<std::int16_t> raw;  // the library's decode of the original frames
};

// Encodes with the last argument false, as SmallStream does for the granule codec, then splits
// each frame into granules. `raw` keeps the library's decode of the whole MP3, delay included.
L3Stream MakeL3Stream(int rate, int channels, int kbps, std::size_t samples, std::uint32_t seed) {
    L3Stream s;
    const Bytes mp3 =
        EncodeLayer3(MpegTestSignal(samples, channels, seed), channels, rate, kbps, false);
    for (const Bytes& frame : SplitMpegFrames(mp3)) {
        for (Bytes& granule : ToGranuleFrames(frame)) {
            s.granules.push_back(std::move(granule));
        }
    }
    s.raw = ToPcm16(DecodeMpegFloats(mp3));
    return s;
}

MpegStreamRecipe L3Recipe(int channels, int rate, std::vector<MpegBlock> blocks) {
    return RecipeOfBlocks(kCodecL3Custom, channels, rate, std::move(blocks));
}

TEST(L3Custom, StereoAndMpeg2StreamsEqualTheOriginalFramesLessTheDelay) {
    // 44100 Hz is MPEG-1 with two granules per frame. 24000 Hz is MPEG-2 with one granule per
    // frame, so only the first rate has pairs that can straddle blocks.
    for (const auto& [rate, kbps] : {std::pair{44100, 128}, std::pair{24000, 64}}) {
        const L3Stream source = MakeL3Stream(rate, 2, kbps, std::size_t(rate), 6);
        // Five granule frames a block: MPEG-1 pairs straddle blocks.
        const MpegStreamRecipe recipe =
            L3Recipe(2, rate, IntoBlocks(source.granules, 5, 576, kL3CustomDelay));
        const sx::MemoryDecode decoded = sx::DecodeToWav(BuildMpegStream(recipe));
        ASSERT_EQ(decoded.result.problem.status, sx::Status::Ok)
            << sx::Describe(decoded.result.problem);
        // The expected output is the library decode with 1105 frames dropped, cut to the header
        // total.
        EXPECT_EQ(ParseWav(decoded.wav).samples,
                  Cut(Drop(source.raw, kL3CustomDelay, 2), *recipe.total, 2))
            << rate;
    }
}

// A PCM block between the two granules of the first frame, 47 samples counted back 47 from its
// end: it is the first 47 samples heard; the rest is the decode.
TEST(L3Custom, PcmBlockInTheFirstFrameIsTheStartOfTheOutput) {
    const L3Stream source = MakeL3Stream(44100, 2, 128, 20000, 7);
    // 47 stereo frames, 94 samples, with distinct values (1000, 1003, ...), so a misplaced or
    // swapped sample shows.
    std::vector<std::int16_t> pcm(47 * 2);
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = static_cast<std::int16_t>(1000 + 3 * i);
    }
    std::vector<Bytes> frames = source.granules;
    // Inserted at index 1, between the first and second granule of the first MPEG-1 frame.
    frames.insert(frames.begin() + 1, PcmOnlyFrame(47, pcm, 2));
    std::vector<MpegBlock> blocks = IntoBlocks(frames, 5, 576, kL3CustomDelay);
    // IntoBlocks counts 576 frames for every entry, the PCM-only one included, so the first
    // block's count is reduced by 576.
    blocks[0].count -= 576;  // the PCM-only frame adds nothing to the count
    const MpegStreamRecipe recipe = L3Recipe(2, 44100, blocks);
    const sx::MemoryDecode decoded = sx::DecodeToWav(BuildMpegStream(recipe));
    ASSERT_EQ(decoded.result.problem.status, sx::Status::Ok);
    const std::vector<std::int16_t> out = ParseWav(decoded.wav).samples;
    std::vector<std::int16_t> expected = Cut(Drop(source.raw, kL3CustomDelay, 2), *recipe.total, 2);
    // The PCM replaces the first 94 expected samples. The total is unchanged, so the rest stays
    // the delayed decode.
    std::copy(pcm.begin(), pcm.end(), expected.begin());
    ASSERT_EQ(out.size(), expected.size());
    // Checked sample by sample first, so a failure names the exact frame and channel.
    for (std::size_t i = 0; i < 47 * 2; ++i) {
        ASSERT_EQ(out[i], pcm[i]) << "sample " << i / 2 << " channel " << i % 2;
    }
    EXPECT_EQ(out, expected);
}

// Four channels as four mono streams, each with its own decoder and delay, written in the WAV
// order with its channel mask.
TEST(L3Custom, FourMonoStreamsMakeAFourChannelWav) {
    constexpr int kChannels = 4;
    std::vector<L3Stream> streams;
    for (int c = 0; c < kChannels; ++c) {
        streams.push_back(MakeL3Stream(32000, 1, 48, 16000, 20 + std::uint32_t(c)));
    }
    const std::size_t granules = streams[0].granules.size();
    std::vector<MpegBlock> blocks;
    // Six granules per block; the last block takes whatever is left.
    for (std::size_t at = 0; at < granules; at += 6) {
        MpegBlock block;
        block.count = 576 * std::uint32_t(std::min<std::size_t>(6, granules - at)) -
                      (at == 0 ? kL3CustomDelay : 0);
        for (const L3Stream& stream : streams) {
            Bytes area;
            for (std::size_t g = at; g < at + 6 && g < granules; ++g) {
                area = area + stream.granules[g];
            }
            block.areas.push_back(area);
        }
        blocks.push_back(block);
    }
    const MpegStreamRecipe recipe = L3Recipe(kChannels, 32000, blocks);
    const sx::MemoryDecode decoded = sx::DecodeToWav(BuildMpegStream(recipe));
    ASSERT_EQ(decoded.result.problem.status, sx::Status::Ok)
        << sx::Describe(decoded.result.problem);
    // Built in stream channel order, channel c at position c of each frame, then reordered by
    // ToWavOrder for the comparison.
    std::vector<std::int16_t> interleaved(std::size_t(*recipe.total) * kChannels);
    for (int c = 0; c < kChannels; ++c) {
        // Each mono stream drops its own 1105-frame delay, since each has its own decoder.
        const std::vector<std::int16_t> own = Drop(streams[std::size_t(c)].raw, kL3CustomDelay, 1);
        ASSERT_GE(own.size(), *recipe.total);
        for (std::size_t i = 0; i < *recipe.total; ++i) {
            interleaved[i * kChannels + std::size_t(c)] = own[i];
        }
    }
    const ParsedWav wav = ParseWav(decoded.wav);
    EXPECT_EQ(wav.formatTag, 0xFFFE);
    EXPECT_EQ(wav.channels, kChannels);
    EXPECT_EQ(wav.channelMask, 0x33u);
    EXPECT_EQ(wav.samples, ToWavOrder(interleaved, kChannels));
}

}  // namespace
}  // namespace testsupport
