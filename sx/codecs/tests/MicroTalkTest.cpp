// The MicroTalk-style speech codec below the block layout: hand-made frames whose samples are
// known, and RELP streams with zero reflection coefficients whose output follows from the gains
// and the pitch by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "sx/codecs/LsbBitReader.h"
#include "sx/codecs/MicroTalkDecoder.h"
#include "sx/codecs/MicroTalkSynthesis.h"
#include "tests/support/sx/MicroTalkTestEncoder.h"
#include "tests/support/sx/TestBytes.h"

namespace sx {
namespace {

using testsupport::LsbBitWriter;
using testsupport::MicroTalkHeaderFields;
using testsupport::RelpArea;
using testsupport::RelpFrame;
using testsupport::RelpStream;
using Bytes = std::vector<std::uint8_t>;
// The samples of a frame or block that are not zero, by position.
using Sparse = std::map<std::size_t, std::int16_t>;

std::vector<std::int16_t> Dense(const Sparse& nonzero, std::size_t size) {
    std::vector<std::int16_t> out(size, 0);
    for (const auto& [at, value] : nonzero) {
        out.at(at) = value;
    }
    return out;
}

// The same samples at the start of each of the four sub-frames.
Sparse EverySubframe(const std::vector<std::int16_t>& head) {
    Sparse out;
    for (std::size_t s = 0; s < 4; ++s) {
        for (std::size_t i = 0; i < head.size(); ++i) {
            if (head[i] != 0) {
                out[108 * s + i] = head[i];
            }
        }
    }
    return out;
}

Sparse Merged(Sparse a, const Sparse& b) {
    for (const auto& [at, value] : b) {
        a[at] = value;
    }
    return a;
}

TEST(LsbBitReader, TakesBitsLowFirstAndReadsZerosPastTheEnd) {
    const Bytes bytes{0xB4, 0x01};  // 1011 0100, 0000 0001
    LsbBitReader reader(bytes);
    EXPECT_EQ(reader.Read(3), 0b100u);      // bits 0..2 of 0xB4, the first read as bit 0
    EXPECT_EQ(reader.Read(7), 0b1'10110u);  // bits 3..7 of 0xB4, then bit 0 of 0x01 on top
    EXPECT_FALSE(reader.Overran());
    reader.AlignToByte();
    EXPECT_EQ(reader.BitPosition(), 16u);
    EXPECT_EQ(reader.Read(4), 0u);
    EXPECT_TRUE(reader.Overran());
    EXPECT_EQ(reader.BitPosition(), 16u);
}

// A field of any width at any bit position, whole bytes ahead of it or only a few (the reader
// takes eight bytes at once where it can), is the bits taken one by one, zeros past the end.
TEST(LsbBitReader, FieldsOfAnyWidthAtAnyPositionUpToTheEnd) {
    Bytes bytes(13);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(0xC5 * (i + 3) ^ (i << 4));
    }
    const std::size_t end = 8 * bytes.size();
    for (std::size_t at = 0; at <= end; ++at) {
        for (int width = 0; width <= 32; ++width) {
            std::uint32_t expected = 0;
            for (int i = 0; i < width; ++i) {
                const std::size_t bit = at + std::size_t(i);
                const bool one = bit < end && ((bytes[bit / 8] >> (bit % 8)) & 1) != 0;
                expected |= std::uint32_t{one} << i;
            }
            LsbBitReader reader(bytes);
            reader.Skip(at);
            EXPECT_EQ(reader.Peek(width), expected) << at << " " << width;
            EXPECT_EQ(reader.Read(width), expected) << at << " " << width;
            EXPECT_EQ(reader.Overran(), at + std::size_t(width) > end) << at << " " << width;
            EXPECT_EQ(reader.BitPosition(), std::min(at + std::size_t(width), end));
        }
    }
}

// ---- Single frames ----------------------------------------------------------------------------

// The parameter header, the twelve indexes (all giving zero coefficients but the first) and a
// sub-frame's lag, pitch and gain, written in the order the decoder reads them.
void WriteFrameStart(LsbBitWriter& w, const MicroTalkHeaderFields& header,
                     std::uint32_t firstIndex) {
    testsupport::WriteParameterHeader(w, header);
    w.Write(firstIndex, 6);
    for (int i = 1; i < 4; ++i) {
        w.Write(32, 6);
    }
    for (int i = 4; i < 12; ++i) {
        w.Write(16, 5);  // index 32
    }
}

// Bits in read order, written one at a time ("10" is a 1 then a 0).
void WriteBits(LsbBitWriter& w, const std::string& bits) {
    for (char c : bits) {
        w.Write(c == '1' ? 1 : 0, 1);
    }
}

// Reduced bandwidth, multipulse: per sub-frame the coded half starts at 1, the other half is
// zero, and a +1 is followed by a zero run of 70 that is cut to the 53 grid places left. A run
// cut by sample positions instead ((108 - 3) / 2 = 52) leaves one place and loses the stream.
Bytes ReducedBandwidthZeroRunAtTheEnd() {
    LsbBitWriter w;
    WriteFrameStart(
        w, {.reducedBandwidth = true, .thresholdField = 15, .gainBase = 0, .gainStep = 0}, 0);
    for (int s = 0; s < 4; ++s) {
        w.Write(0, 8), w.Write(0, 4), w.Write(0, 6);
        WriteBits(w,
                  "1"
                  "1");            // coded half at 1; the other half zero
        WriteBits(w, "10");        // +1
        WriteBits(w, "11111111");  // zero run (normal model)
        w.Write(63, 6);            // 7 + 63 zeros
    }
    return w.Bytes();
}

Bytes Relp(const std::vector<RelpFrame>& frames, const MicroTalkHeaderFields& header) {
    LsbBitWriter w;
    testsupport::WriteRelpFrames(w, frames, RelpStream{header, false}, true);
    return w.Bytes();
}

// Reduced bandwidth, RELP: a +2 at 50 with the other half interpolated (at half the gain, 128 / 2),
// so that its neighbours at 1, 3 and 5 get 2 * 0.59738597, -2 * 0.11459156 and 2 * 0.01803268
// times 64; then a +2 at 109 with the other half zero (at the full gain).
Bytes ReducedBandwidthInterpolation() {
    RelpFrame frame;
    frame.subframes[0].pulses[50] = 1;
    frame.subframes[0].uncodedZero = false;
    frame.subframes[1].alignment = 1;
    frame.subframes[1].pulses[1] = 1;
    return Relp({frame}, {.reducedBandwidth = true, .gainBase = 15, .gainStep = 0});
}

// One reflection coefficient (index 20, -0.619048) moved to in four steps: a +2 pulse (128) at
// the start of each 12-sample group decays by the coefficient of its group, a quarter, a half,
// three quarters and all of the way; a wrong sign makes the tails alternate.
Bytes OneReflectionCoefficient() {
    RelpFrame frame;
    frame.firstIndex = 20;
    for (std::size_t at : {0, 12, 24, 36}) {
        frame.subframes[0].pulses[at] = 1;
    }
    return Relp({frame}, {.thresholdField = 15, .gainBase = 7, .gainStep = 28});
}

struct FrameCase {
    std::string name;
    bool pcmFrames;
    Bytes bits;
    Sparse expected;
};

void PrintTo(const FrameCase& row, std::ostream* os) {
    *os << row.name;
}

const Sparse kRelpA = EverySubframe({16, -16});

const std::vector<FrameCase> kFrameCases{
    // Header rb 0, T 0, gain base 0, step 0; all coefficients zero; each sub-frame lag 0,
    // pitch 0, gain 8, excitation +2, -2 and 106 zeros.
    {"RelpAllCoefficientsZero", false,
     testsupport::HexBytes("0000100441082184104200000e0000000000000000000000000000000e000000000000"
                           "0000000000000000000e0000000000000000000000000000000e0000000000000000"
                           "0000000000"),
     kRelpA},
    // Threshold 17 and first index 0: multipulse. Per sub-frame +1, -1, 0, +2, an escape to +9, a
    // zero run of 70 in the large model and one of 33 in the normal model.
    {"MultipulseEscapesAndZeroRuns", false,
     testsupport::HexBytes("1e000004410821841042000092fdedffffd7000048f6b7ffff5f030020d9dffeff7f0d"
                           "0080647ffbffff35"),
     EverySubframe({8, -8, 0, 16, 72})},
    // The PCM revision: kind 0xEE, the frame above, then 2 plain samples at offset 2.
    {"PcmRunReplacesDecodedSamples", true,
     testsupport::HexBytes("ee0000100441082184104200000e0000000000000000000000000000000e00000000"
                           "00000000000000000000000e0000000000000000000000000000000e000000000000"
                           "00000000000000"
                           "0002 0002 1234 fedc"),
     Merged(kRelpA, {{2, 4660}, {3, -292}})},
    {"ReducedBandwidthMultipulseZeroRunCutAtTheGrid",
     false,
     ReducedBandwidthZeroRunAtTheEnd(),
     {{1, 8}, {109, 8}, {217, 8}, {325, 8}}},
    {"ReducedBandwidthInterpolatedAndZeroHalves",
     false,
     ReducedBandwidthInterpolation(),
     {{45, 2}, {47, -15}, {49, 76}, {50, 128}, {51, 76}, {53, -15}, {55, 2}, {109, 256}}},
    {"OneReflectionCoefficientInFourSteps",
     false,
     OneReflectionCoefficient(),
     {{0, 128}, {1, 20},   {2, 3},    {12, 128}, {13, 40}, {14, 12}, {15, 4},
      {16, 1},  {24, 128}, {25, 59},  {26, 28},  {27, 13}, {28, 6},  {29, 3},
      {30, 1},  {31, 1},   {36, 128}, {37, 79},  {38, 49}, {39, 30}, {40, 19},
      {41, 12}, {42, 7},   {43, 4},   {44, 3},   {45, 2},  {46, 1},  {47, 1}}},
};

class MicroTalkFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(MicroTalkFrames, DecodeToTheirKnownSamples) {
    const FrameCase& row = GetParam();
    MicroTalkDecoder decoder(row.pcmFrames);
    LsbBitReader reader(row.bits);
    MicroTalkFrame frame{};
    ASSERT_EQ(decoder.DecodeFrame(reader, frame), MicroTalkResult::Ok);
    EXPECT_EQ(std::vector<std::int16_t>(frame.begin(), frame.end()),
              Dense(row.expected, kMicroTalkFrameSamples));
    // The frame used its bits and no more: what is left is padding of the last byte.
    EXPECT_GT(reader.BitPosition() + 8, row.bits.size() * 8);
}

INSTANTIATE_TEST_SUITE_P(HandMade, MicroTalkFrames, ::testing::ValuesIn(kFrameCases),
                         [](const auto& row) { return row.param.name; });

// ---- Arithmetic ---------------------------------------------------------------------------------

// The predictor is the reflection coefficients' step-up recursion, negated: checked against the
// textbook recursion in double precision, so a slip in the codec's float form shows.
TEST(MicroTalkPredictor, IsTheNegatedStepUpOfTheReflectionCoefficients) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coefficient(-0.95f, 0.95f);
    for (int trial = 0; trial < 20; ++trial) {
        MicroTalkCoefficients rc{};
        for (float& k : rc) {
            k = coefficient(random);
        }
        std::vector<double> a;
        for (std::size_t m = 0; m < rc.size(); ++m) {
            std::vector<double> next(m + 1);
            for (std::size_t i = 0; i < m; ++i) {
                next[i] = a[i] + rc[m] * a[m - 1 - i];
            }
            next[m] = rc[m];
            a = next;
        }
        const MicroTalkCoefficients lpc = MicroTalkPredictor(rc);
        for (std::size_t i = 0; i < lpc.size(); ++i) {
            EXPECT_NEAR(lpc[i], -a[i], 1e-4 * (1 + std::abs(a[i]))) << "trial " << trial;
        }
    }
}

TEST(MicroTalkSample, RoundsHalfAwayFromZeroInFloatAndClamps) {
    const std::vector<std::pair<float, std::int16_t>> cases{
        {0.0f, 0},
        {0.5f, 1},
        {-0.5f, -1},
        {1.49f, 1},
        {-2.5f, -3},
        // 0.49999997 + 0.5 rounds to 1.0 in single precision: the addition is done in floats.
        {0.49999997f, 1},
        {32767.4f, 32767},
        {40000.0f, 32767},
        {-32768.4f, -32768},
        {-1e10f, -32768},
        {std::numeric_limits<float>::infinity(), 32767},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& [y, sample] : cases) {
        EXPECT_EQ(MicroTalkSample(y), sample) << y;
    }
}

// ---- Zero-coefficient RELP streams: gains and pitch by hand -----------------------------------

// A frame with one +2 pulse at its first sample.
RelpFrame PulseFrame(std::uint32_t gainIndex, std::uint32_t lag = 0, std::uint32_t pitch = 0) {
    RelpFrame frame = testsupport::EchoFrame(lag, pitch);
    frame.subframes[0].gainIndex = gainIndex;
    frame.subframes[0].pulses[0] = 1;
    return frame;
}

std::vector<std::int16_t> DecodeArea(MicroTalkDecoder& decoder, const Bytes& area,
                                     std::uint32_t count) {
    std::vector<std::int16_t> out(count, -1);
    EXPECT_EQ(decoder.DecodeBlock(std::span(area).subspan(1), count, out.data(), 1),
              MicroTalkResult::Ok);
    return out;
}

// 2 x gains[i], where gains[0] = 8 (1 + base) and each next one is the last times
// 1.04 + step / 1000, all in single precision (worked out apart from the decoder).
TEST(MicroTalkGains, FollowTheParameterHeader) {
    struct Row {
        std::uint32_t base, step, index;
        std::int16_t sample;
    };
    for (const Row& row :
         {Row{7, 28, 0, 128}, Row{7, 28, 1, 137}, Row{7, 28, 2, 146}, Row{7, 28, 63, 8076},
          Row{0, 0, 1, 17}, Row{0, 0, 63, 189}, Row{15, 63, 1, 282}, Row{15, 63, 63, 32767}}) {
        MicroTalkDecoder decoder(false);
        const RelpStream stream{{.gainBase = row.base, .gainStep = row.step}, false};
        const auto out = DecodeArea(decoder, RelpArea({PulseFrame(row.index)}, stream, true), 432);
        EXPECT_EQ(out, Dense({{0, row.sample}}, 432))
            << "base " << row.base << ", step " << row.step << ", index " << row.index;
    }
}

// ---- Data blocks: block restarts, cut frames, loops ---------------------------------------------

constexpr std::uint32_t kEchoLag = 20;  // the pulse comes back every 108 + 20 samples
constexpr std::uint32_t kFullPitch = 15;
constexpr std::int16_t kPulse = 128;  // +2 times gains[0] = 64 (base 7)
const MicroTalkHeaderFields kBase7{.gainBase = 7, .gainStep = 28};
const MicroTalkHeaderFields kBase0{.gainBase = 0, .gainStep = 28};  // pulses of 16

RelpFrame EchoPulse() {
    return PulseFrame(0, kEchoLag, kFullPitch);
}

RelpFrame Echo() {
    return testsupport::EchoFrame(kEchoLag, kFullPitch);
}

// A channel area as the encoder may leave it: the flag byte, the frames, the rest of the last
// byte filled with ones and two bytes of junk after it; none of it may reach the next block.
Bytes JunkTailedArea(const std::vector<RelpFrame>& frames, const RelpStream& stream,
                     bool withHeader, std::uint8_t flag) {
    LsbBitWriter w;
    w.WriteByte(flag);
    testsupport::WriteRelpFrames(w, frames, stream, withHeader);
    w.AlignToByte(true);
    w.WriteByte(0xFF);
    w.WriteByte(0xFF);
    return w.Bytes();
}

// Samples that echo one pulse every 128 samples of decoder time, from `from` on.
Sparse EchoesFrom(std::size_t from, std::size_t until, std::int16_t pulse) {
    Sparse out;
    for (std::size_t at = from; at < until; at += 108 + kEchoLag) {
        out[at] = pulse;
    }
    return out;
}

std::vector<std::int16_t> Concatenated(const std::vector<std::vector<std::int16_t>>& parts) {
    std::vector<std::int16_t> out;
    for (const auto& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The pitch (gain 15 / 15 = 1 exactly) repeats a pulse through frames and blocks: the state
// carries on while the bit reader restarts at each block. The second block's 500 samples stop
// inside its second frame; the third block goes on from the state after that whole frame, so
// decoder time runs 364 samples ahead of the output there.
TEST(MicroTalkBlocks, PitchCarriesOnAcrossBlocksThatRestartTheBits) {
    const RelpStream stream{kBase7, false};
    MicroTalkDecoder decoder(false);
    const auto first =
        DecodeArea(decoder, JunkTailedArea({EchoPulse(), Echo()}, stream, true, 1), 864);
    const auto second =
        DecodeArea(decoder, JunkTailedArea({Echo(), Echo()}, stream, false, 0), 500);
    const auto third = DecodeArea(decoder, JunkTailedArea({Echo()}, stream, false, 0), 300);

    const auto time = Dense(EchoesFrom(0, 2028, kPulse), 2028);
    std::vector<std::int16_t> expected(time.begin(), time.begin() + 1364);
    expected.insert(expected.end(), time.begin() + 1728, time.end());
    EXPECT_EQ(Concatenated({first, second, third}), expected);
}

// A lag above 216 reaches before the excitation buffer for the first 39 samples of a frame:
// they take the buffer's first value (the previous frame's sample 108), and 363 samples later
// the pitch repeats them from this frame.
TEST(MicroTalkBlocks, LagAbove216TakesTheFirstBufferedValue) {
    RelpFrame previous;
    previous.subframes[1].pulses[0] = 1;  // sample 108
    MicroTalkDecoder decoder(false);
    const auto out = DecodeArea(
        decoder,
        RelpArea({previous, testsupport::EchoFrame(255, kFullPitch)}, {kBase7, false}, true), 864);
    Sparse expected{{108, kPulse}};
    for (std::size_t t = 0; t < 40; ++t) {
        expected[432 + t] = kPulse;
        expected[432 + 363 + t] = kPulse;
    }
    EXPECT_EQ(out, Dense(expected, 864));
}

// At the loop start the decoder starts afresh: a new parameter header (here other gains) and no
// pitch memory of what came before.
TEST(MicroTalkBlocks, LoopStartAtABlockResetsEverything) {
    MicroTalkDecoder decoder(false, 864);
    const auto before =
        DecodeArea(decoder, RelpArea({EchoPulse(), Echo()}, {kBase7, false}, true, 1), 864);
    const auto after = DecodeArea(decoder, RelpArea({EchoPulse()}, {kBase0, false}, true), 432);
    EXPECT_EQ(before, Dense(EchoesFrom(0, 864, kPulse), 864));
    EXPECT_EQ(after, Dense(EchoesFrom(0, 432, 16), 432));
}

// A loop start inside a frame drops the rest of that frame; the fresh stream's header and frames
// follow at once in the same bits.
TEST(MicroTalkBlocks, LoopStartInsideAFrameDropsItsRest) {
    LsbBitWriter w;
    w.WriteByte(1);
    testsupport::WriteRelpFrames(w, {EchoPulse(), Echo()}, {kBase7, false}, true);
    testsupport::WriteRelpFrames(w, {EchoPulse(), Echo()}, {kBase0, false}, true);
    MicroTalkDecoder decoder(false, 500);
    const auto out = DecodeArea(decoder, w.Bytes(), 1000);
    EXPECT_EQ(out, Dense(Merged(EchoesFrom(0, 500, kPulse), EchoesFrom(500, 1000, 16)), 1000));
}

// The PCM revision: a kind byte before every frame, each frame ending at a byte, and the plain
// samples of 0xEE frames placed over the output only (the pitch still repeats the decoded pulse).
TEST(MicroTalkBlocks, PcmRevisionPlacesPlainSamplesOverTheOutputOnly) {
    const RelpStream stream{kBase7, true};
    RelpFrame pulse = EchoPulse();
    pulse.pcm = testsupport::PcmRun{0, {1000, -1000}, std::nullopt};
    RelpFrame tail = Echo();
    tail.pcm = testsupport::PcmRun{430, {7, 8}, std::nullopt};
    MicroTalkDecoder decoder(true);
    const auto first = DecodeArea(decoder, RelpArea({pulse, Echo()}, stream, true, 1), 864);
    const auto second = DecodeArea(decoder, RelpArea({tail}, stream, false), 432);
    Sparse expected = Merged(EchoesFrom(0, 1296, kPulse), {{0, 1000}, {1, -1000}});
    expected[864 + 430] = 7;
    expected[864 + 431] = 8;
    EXPECT_EQ(Concatenated({first, second}), Dense(expected, 1296));
}

// ---- Damaged bits -------------------------------------------------------------------------------

Bytes Cut(Bytes bytes, std::size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

RelpFrame WithPcm(std::int16_t offset, std::vector<std::int16_t> samples,
                  std::optional<std::int16_t> count = std::nullopt) {
    RelpFrame frame = EchoPulse();
    frame.pcm = testsupport::PcmRun{offset, std::move(samples), count};
    return frame;
}

Bytes PcmArea(const RelpFrame& frame) {
    return RelpArea({frame}, {kBase7, true}, true);
}

struct DamageCase {
    std::string name;
    bool pcmFrames;
    Bytes area;
    std::uint32_t count;
    MicroTalkResult result;
};

void PrintTo(const DamageCase& row, std::ostream* os) {
    *os << row.name;
}

const Bytes kTwoFrames = RelpArea({EchoPulse(), Echo()}, {kBase7, false}, true);

const std::vector<DamageCase> kDamageCases{
    {"EmptyArea", false, Bytes{0}, 1, MicroTalkResult::BitsRunOut},
    {"BitsEndInsideTheFirstFrame", false, Cut(kTwoFrames, 100), 432, MicroTalkResult::BitsRunOut},
    {"BitsEndInsideTheLastFrame", false, Cut(kTwoFrames, 1), 433, MicroTalkResult::BitsRunOut},
    {"CountNeedsAFrameMoreThanTheBits", false, kTwoFrames, 865, MicroTalkResult::BitsRunOut},
    {"CountWithinTheBits", false, kTwoFrames, 433, MicroTalkResult::Ok},
    {"NoSamplesReadNothing", false, Bytes{0}, 0, MicroTalkResult::Ok},
    {"PcmRunEndingAtTheFrameEnd", true, PcmArea(WithPcm(430, {1, 2})), 432, MicroTalkResult::Ok},
    {"PcmRunEmptyAtTheFrameEnd", true, PcmArea(WithPcm(432, {})), 432, MicroTalkResult::Ok},
    {"PcmOffsetPastTheFrame", true, PcmArea(WithPcm(433, {})), 432,
     MicroTalkResult::PcmRunOutsideFrame},
    {"PcmRunPastTheFrame", true, PcmArea(WithPcm(431, {1, 2})), 432,
     MicroTalkResult::PcmRunOutsideFrame},
    {"PcmNegativeOffset", true, PcmArea(WithPcm(-1, {1})), 432,
     MicroTalkResult::PcmRunOutsideFrame},
    {"PcmNegativeCount", true, PcmArea(WithPcm(0, {}, -1)), 432,
     MicroTalkResult::PcmRunOutsideFrame},
    {"PcmSamplesCut", true, Cut(PcmArea(WithPcm(0, {1, 2, 3, 4})), 3), 432,
     MicroTalkResult::BitsRunOut},
    {"PcmRunHeaderCut", true, Cut(PcmArea(WithPcm(0, {})), 2), 432, MicroTalkResult::BitsRunOut},
};

class MicroTalkDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(MicroTalkDamage, EndsTheBlockAsExpected) {
    const DamageCase& row = GetParam();
    MicroTalkDecoder decoder(row.pcmFrames);
    std::vector<std::int16_t> out(row.count);
    EXPECT_EQ(decoder.DecodeBlock(std::span(row.area).subspan(1), row.count, out.data(), 1),
              row.result);
}

INSTANTIATE_TEST_SUITE_P(Blocks, MicroTalkDamage, ::testing::ValuesIn(kDamageCases),
                         [](const auto& row) { return row.param.name; });

// Every frame needs every byte up to its last bit: cut anywhere, a block fails instead of
// decoding zeros, in both revisions.
TEST(MicroTalkDamage, EveryCutOfTheBitsFails) {
    RelpFrame pcm = EchoPulse();
    pcm.pcm = testsupport::PcmRun{100, {5, 6, 7}, std::nullopt};
    for (const bool pcmFrames : {false, true}) {
        const Bytes area = RelpArea({pcm, Echo(), Echo()}, {kBase7, pcmFrames}, true);
        for (std::size_t length = 1; length < area.size(); ++length) {
            MicroTalkDecoder decoder(pcmFrames);
            std::vector<std::int16_t> out(1296);
            const Bytes cut(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(length));
            ASSERT_EQ(decoder.DecodeBlock(std::span(cut).subspan(1), 1296, out.data(), 1),
                      MicroTalkResult::BitsRunOut)
                << "PCM frames " << pcmFrames << ", cut at " << length;
        }
    }
}

}  // namespace
}  // namespace sx
