// Streams of every kind the converter decodes, made by the test encoder from a known signal:
// the decode must equal the encoder's own simulation exactly, stay close to the signal, come
// out the same however the input is read, and load in the player's sound service.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "sx/codecs/Decoder.h"
#include "tests/support/sx/StreamBuilder.h"

namespace sx {
namespace {

using namespace testsupport;

// One stream recipe to encode, decode and check, with the error its codec may leave against the
// source signal.
struct RoundTripCase {
    std::string name;
    StreamRecipe recipe;
    double maxRelativeError;  // RMS of (decoded - signal) against RMS of the signal
};

void PrintTo(const RoundTripCase& row, std::ostream* os) {
    *os << row.name;
}

// Block counts that are not multiples of 28, with a short last block.
const std::vector<std::uint32_t> kOddBlocks{84, 50, 13, 28, 1};
// Fewer, longer blocks, with the last one shorter than the rest.
const std::vector<std::uint32_t> kLongBlocks{560, 560, 300};

// The seed depends only on the channel count, so rows with equal channel counts start from the
// same seed.
StreamRecipe Recipe(StreamKind kind, int channels, std::vector<std::uint32_t> blocks = kOddBlocks) {
    StreamRecipe s;
    s.kind = kind;
    s.channels = channels;
    s.blockCounts = std::move(blocks);
    s.seed = static_cast<std::uint32_t>(channels) + 3;
    return s;
}

// The recipe is taken by value, so each row changes its own copy inline.
template <typename Change>
StreamRecipe With(StreamRecipe s, Change change) {
    change(s);
    return s;
}

// Zero means 16-bit PCM must reproduce the signal sample for sample.
constexpr double kPcm16 = 0.0;
constexpr double kPcm8 = 0.02;  // the low byte is dropped
constexpr double kAdpcm = 0.12;
constexpr double kIma = 0.12;
constexpr double kSilenced = 0.5;  // frames flagged silent decode to zeros

// Each row sets one kind and channel count. The rows built with With add one change, such as
// big-endian sizes, uncompressed or silent frames, a leading field, a missing rate or total tag,
// or a total that ends inside a frame. Rows without a rate tag require the decoder's default rate
// to match stream.sampleRate.
std::vector<RoundTripCase> Cases() {
    std::vector<RoundTripCase> rows{
        {"Pcm16InterleavedMonoDefaults", Recipe(StreamKind::Pcm16Interleaved, 1), kPcm16},
        {"Pcm16InterleavedStereo", Recipe(StreamKind::Pcm16Interleaved, 2), kPcm16},
        {"Pcm16InterleavedSixChannels", Recipe(StreamKind::Pcm16Interleaved, 6), kPcm16},
        {"Pcm16InterleavedTableBigEndianSamples", Recipe(StreamKind::Pcm16InterleavedTable, 3),
         kPcm16},
        {"Pcm8InterleavedStereo", Recipe(StreamKind::Pcm8Interleaved, 2), kPcm8},
        {"Pcm16BePlanarTableFourChannels", Recipe(StreamKind::Pcm16BePlanarTable, 4), kPcm16},
        {"Pcm16LePlanarTableSixChannels", Recipe(StreamKind::Pcm16LePlanarTable, 6), kPcm16},
        {"Pcm16BePlanarOldestBigEndianSizes",
         With(Recipe(StreamKind::Pcm16BePlanarOldest, 2), [](auto& s) { s.bigEndianSizes = true; }),
         kPcm16},
        {"Pcm8PlanarOldestBigEndianSizes",
         With(Recipe(StreamKind::Pcm8PlanarOldest, 5), [](auto& s) { s.bigEndianSizes = true; }),
         kPcm8},
        {"StereoPackedMono", Recipe(StreamKind::StereoPacked, 1, kLongBlocks), kAdpcm},
        {"StereoPackedStereo", Recipe(StreamKind::StereoPacked, 2, kLongBlocks), kAdpcm},
        {"StereoPackedStereoOddBlocks", Recipe(StreamKind::StereoPacked, 2), kAdpcm},
        {"AdpcmOldestStereo", Recipe(StreamKind::AdpcmOldest, 2, kLongBlocks), kAdpcm},
        {"AdpcmOldestSixChannelsOddBlocks", Recipe(StreamKind::AdpcmOldest, 6), kAdpcm},
        {"R1Mono", Recipe(StreamKind::AdpcmR1, 1, kLongBlocks), kAdpcm},
        {"R1StereoOddBlocks", Recipe(StreamKind::AdpcmR1, 2), kAdpcm},
        {"R1WithUncompressedFrames",
         With(Recipe(StreamKind::AdpcmR1, 2, kLongBlocks), [](auto& s) { s.pcmFrameEvery = 4; }),
         kAdpcm},
        {"R1BigEndianSizes",
         With(Recipe(StreamKind::AdpcmR1, 2, kLongBlocks),
              [](auto& s) { s.bigEndianSizes = true; }),
         kAdpcm},
        {"R2Mono", Recipe(StreamKind::AdpcmR2, 1, kLongBlocks), kAdpcm},
        {"R2EmptyBlocks", Recipe(StreamKind::AdpcmR2, 2, {0, 56, 0, 30}), kAdpcm},
        {"Pcm16InterleavedEmptyBlocks", Recipe(StreamKind::Pcm16Interleaved, 2, {0, 56, 0}),
         kPcm16},
        {"R2StereoUncompressedFramesCutPartWay",
         With(Recipe(StreamKind::AdpcmR2, 2), [](auto& s) { s.pcmFrameEvery = 2; }), kAdpcm},
        {"R2ThreeChannels", Recipe(StreamKind::AdpcmR2, 3, kLongBlocks), kAdpcm},
        {"R2FourChannels", Recipe(StreamKind::AdpcmR2, 4, kLongBlocks), kAdpcm},
        {"R2FiveChannels", Recipe(StreamKind::AdpcmR2, 5, kLongBlocks), kAdpcm},
        {"R2SixChannelsUncompressedFrames",
         With(Recipe(StreamKind::AdpcmR2, 6), [](auto& s) { s.pcmFrameEvery = 3; }), kAdpcm},
        {"R2LeadingFieldNoRateTag",
         With(Recipe(StreamKind::AdpcmR2, 2, kLongBlocks),
              [](auto& s) {
                  s.leadingField = true;
                  s.writeSampleRate = false;
              }),
         kAdpcm},
        {"R2NoTotalTag",
         With(Recipe(StreamKind::AdpcmR2, 2), [](auto& s) { s.writeTotal = false; }), kAdpcm},
        {"R2TotalShorterThanBlocks",
         With(Recipe(StreamKind::AdpcmR2, 2), [](auto& s) { s.totalOverride = 100; }), kAdpcm},
        {"R2EndBlockComplete",
         With(Recipe(StreamKind::AdpcmR2, 1), [](auto& s) { s.cutEndBlock = false; }), kAdpcm},
        {"R3GenericHeaderDefaults",
         With(Recipe(StreamKind::AdpcmR3, 2, kLongBlocks),
              [](auto& s) {
                  s.writeSampleRate = false;
                  s.pcmFrameEvery = 5;
              }),
         kAdpcm},
        {"R3SixChannelsOddBlocks", Recipe(StreamKind::AdpcmR3, 6), kAdpcm},
        {"ImaMonoOddCounts", Recipe(StreamKind::Ima, 1, kLongBlocks), kIma},
        {"ImaMonoOddBlocks", Recipe(StreamKind::Ima, 1), kIma},
        {"ImaStereo", Recipe(StreamKind::Ima, 2, kLongBlocks), kIma},
        {"FixedLayoutPcmStereo", Recipe(StreamKind::FixedLayoutPcm, 2), kPcm16},
        {"FixedLayoutPcmLeadingField",
         With(Recipe(StreamKind::FixedLayoutPcm, 1), [](auto& s) { s.leadingField = true; }),
         kPcm16},
        {"FixedLayoutImaConsoleStereo", Recipe(StreamKind::FixedLayoutIma, 2, kLongBlocks), kIma},
        {"PsAdpcmOldestMono", Recipe(StreamKind::PsAdpcmOldest, 1, kLongBlocks), kAdpcm},
        {"PsAdpcmOldestStereoOddBlocks", Recipe(StreamKind::PsAdpcmOldest, 2), kAdpcm},
        {"PsAdpcmOldestSixChannelsDefaultRate",
         With(Recipe(StreamKind::PsAdpcmOldest, 6), [](auto& s) { s.writeSampleRate = false; }),
         kAdpcm},
        {"PsAdpcmTableStereo", Recipe(StreamKind::PsAdpcmTable, 2, kLongBlocks), kAdpcm},
        {"PsAdpcmTableFiveChannelsOddBlocks", Recipe(StreamKind::PsAdpcmTable, 5), kAdpcm},
        {"PsAdpcmTotalInsideAFrame",
         With(Recipe(StreamKind::PsAdpcmTable, 2, kLongBlocks),
              [](auto& s) { s.totalOverride = 1403; }),
         kAdpcm},
        {"PsAdpcmSilentFrames",
         With(Recipe(StreamKind::PsAdpcmOldest, 2, kLongBlocks),
              [](auto& s) { s.silentFrameEvery = 9; }),
         kSilenced},
        {"DspAdpcmBigEndianMono", Recipe(StreamKind::DspAdpcmBigEndian, 1, kLongBlocks), kAdpcm},
        {"DspAdpcmBigEndianStereoOddBlocks", Recipe(StreamKind::DspAdpcmBigEndian, 2), kAdpcm},
        {"DspAdpcmBigEndianSixChannelsDefaultRate",
         With(Recipe(StreamKind::DspAdpcmBigEndian, 6), [](auto& s) { s.writeSampleRate = false; }),
         kAdpcm},
        {"DspAdpcmPrefixedStereo", Recipe(StreamKind::DspAdpcmPrefixed, 2, kLongBlocks), kAdpcm},
        {"DspAdpcmPrefixedThreeChannelsOddBlocks", Recipe(StreamKind::DspAdpcmPrefixed, 3), kAdpcm},
        {"VadpcmMono", Recipe(StreamKind::Vadpcm, 1, kLongBlocks), kAdpcm},
        {"VadpcmStereoOddBlocks", Recipe(StreamKind::Vadpcm, 2), kAdpcm},
        {"VadpcmFourChannelsDefaultRate",
         With(Recipe(StreamKind::Vadpcm, 4), [](auto& s) { s.writeSampleRate = false; }), kAdpcm},
        {"FixedImaMono", Recipe(StreamKind::FixedIma, 1, kLongBlocks), kIma},
        {"FixedImaStereoOddBlocks", Recipe(StreamKind::FixedIma, 2), kIma},
        {"FixedImaBigEndianSixChannels", Recipe(StreamKind::FixedImaBigEndian, 6, kLongBlocks),
         kIma},
        {"FixedLayoutNoTotal",
         With(Recipe(StreamKind::FixedLayoutIma, 1, kLongBlocks),
              [](auto& s) { s.writeTotal = false; }),
         kIma},
    };
    return rows;
}

// This is the ratio of RMS values, computed as sqrt(sum of squared differences / sum of squared
// signal), since the sample count cancels. For signal {100, −100} and decoded {90, −110}, 200 /
// 20000 is 0.01, whose root is 0.1. decoded must be at least as long as signal. An all-zero signal
// gives 0/0, which no threshold passes.
double RelativeError(const std::vector<std::int16_t>& decoded,
                     const std::vector<std::int16_t>& signal) {
    double error = 0;
    double power = 0;
    for (std::size_t i = 0; i < signal.size(); ++i) {
        error += std::pow(double(decoded[i]) - signal[i], 2);
        power += std::pow(double(signal[i]), 2);
    }
    return std::sqrt(error / power);
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, DecodesExactlyWhatTheEncoderSimulated) {
    const RoundTripCase& row = GetParam();
    const EncodedStream stream = EncodeStream(row.recipe);
    const MemoryDecode decoded = DecodeToWav(stream.bytes);
    // Stops the test here on failure, so the WAV checks below never run on a failed decode.
    ASSERT_EQ(decoded.result.problem.status, Status::Ok) << Describe(decoded.result.problem);

    const ParsedWav wav = ParseWav(decoded.wav);
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.channels, row.recipe.channels);
    EXPECT_EQ(wav.sampleRate, stream.sampleRate);
    // 0xFFFE is the WAV extensible format tag, used above two channels; 0x0001 is plain PCM.
    EXPECT_EQ(wav.formatTag, row.recipe.channels > 2 ? 0xFFFE : 0x0001);
    // Speaker masks: FL FR FC; FL FR BL BR; FL FR FC BL BR; FL FR FC LFE BL BR.
    const std::vector<std::uint32_t> masks{0, 0, 0, 0x07, 0x33, 0x37, 0x3F};
    EXPECT_EQ(wav.channelMask, masks[row.recipe.channels]);
    // Checked first, so the element comparison below only runs on vectors of equal length.
    ASSERT_EQ(wav.samples.size(), stream.expected.size());
    // The encoder's expected samples are reordered into WAV channel order before the comparison.
    EXPECT_EQ(wav.samples, ToWavOrder(stream.expected, row.recipe.channels));
    // Measured on the encoder's simulation, which the decode already equals, against the source
    // signal.
    EXPECT_LE(RelativeError(stream.expected, stream.signal), row.maxRelativeError);
}

// Reads of 1, 3, 8, 61 and 4096 bytes split headers and blocks at many different points. Each must
// give the same WAV bytes as decoding the whole buffer at once.
TEST_P(RoundTrip, EveryReadChunkingGivesTheSameBytes) {
    const EncodedStream stream = EncodeStream(GetParam().recipe);
    const std::vector<std::uint8_t> whole = DecodeToWav(stream.bytes).wav;
    for (std::size_t chunk : {1, 3, 8, 61, 4096}) {
        MemorySource source(stream.bytes, chunk);
        VectorSink sink;
        const DecodeResult result = DecodeStream(source, sink);
        EXPECT_EQ(result.problem.status, Status::Ok) << "chunk " << chunk;
        EXPECT_EQ(sink.Bytes(), whole) << "chunk " << chunk;
    }
}

TEST_P(RoundTrip, TheSoundServiceLoadsTheWav) {
    const RoundTripCase& row = GetParam();
    const std::vector<std::uint8_t> wav = DecodeToWav(EncodeStream(row.recipe).bytes).wav;
    SDL_AudioSpec audio{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // The 1 lets SDL close the memory stream itself. A null return means SDL refused the file, and
    // SDL_GetError says why.
    ASSERT_NE(SDL_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1,
                             &audio, &buffer, &length),
              nullptr)
        << SDL_GetError();
    EXPECT_EQ(audio.channels, row.recipe.channels);
    // Every case, the 8-bit PCM kinds included, must come out as signed 16-bit little-endian
    // samples.
    EXPECT_EQ(audio.format, AUDIO_S16LSB);
    // length is in bytes, two per 16-bit sample.
    EXPECT_EQ(length, ParseWav(wav).samples.size() * 2);
    // The buffer SDL allocated must be released with SDL_FreeWAV.
    SDL_FreeWAV(buffer);
}

// Cases() is built once when the suite is instantiated, and every row runs through all three
// tests.
INSTANTIATE_TEST_SUITE_P(Kinds, RoundTrip, ::testing::ValuesIn(Cases()),
                         [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace sx
