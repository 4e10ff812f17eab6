// DSP-ADPCM's worked examples, each aimed at a wrong decoding it rules out, and where its
// coefficients come from.

#include <gtest/gtest.h>

#include <vector>

#include "sx/HeaderParser.h"
#include "sx/codecs/DspAdpcmCodec.h"
#include "tests/support/sx/TestBytes.h"

namespace sx {
namespace {

using namespace testsupport;
using Samples = std::vector<std::int16_t>;

// Coefficients with the pairs given and every other pair zero.
DspCoefficients Pairs(std::initializer_list<std::tuple<int, std::int16_t, std::int16_t>> pairs) {
    DspCoefficients coefficients{};
    for (const auto& [index, c1, c2] : pairs) {
        coefficients[2 * index] = c1;
        coefficients[2 * index + 1] = c2;
    }
    return coefficients;
}

Samples Then(Samples head, std::size_t size, std::int16_t rest) {
    head.resize(size, rest);
    return head;
}

TEST(DspAdpcmCore, WorkedExamples) {
    struct Row {
        const char* name;  // and the wrong decoding it rules out
        DspCoefficients coefficients;
        const char* frames;
        DspAdpcmHistory history;
        Samples expected;
    };
    const std::vector<Row> rows{
        // Without the rounding constant 1024 every sample is one lower; low nibble first swaps
        // the first two.
        {"rounding constant, high nibble first",
         Pairs({{0, 2048, 0}}),
         "00 1F 10 00 00 00 00 00",
         {},
         Then({1, 0, 1}, 14, 1)},
        // Index 1, scale 2^2: the coefficient pair and the history of both taps.
        {"pair by index, both taps",
         Pairs({{1, 1024, 512}}),
         "12 7F 00 00 00 00 00 00",
         {100, 50},
         Samples{91, 67, 56, 45, 37, 30}},
        {"an index above 7 reads pair 7",
         Pairs({{7, 2048, 0}}),
         "F0 00 00 00 00 00 00 00",
         {1000, 0},
         Samples(14, 1000)},
        // Scale 2^15 drives the last two samples of the first frame to the clamp; the history
        // keeps the clamped value, so the next frame halves it (an unclamped history would stay
        // at the clamp).
        {"history clamped",
         Pairs({{0, 0, 0}, {1, 1024, 0}}),
         "0F 00 00 00 00 00 00 77 10 00 00 00 00 00 00 00",
         {},
         Samples{0,     0,    0,    0,    0,    0,   0,   0,   0,  0,  0,  0, 32767, 32767,
                 16384, 8192, 4096, 2048, 1024, 512, 256, 128, 64, 32, 16, 8, 4,     2}},
    };
    for (const Row& row : rows) {
        const std::vector<std::uint8_t> bytes = HexBytes(row.frames);
        DspAdpcmHistory history = row.history;
        Samples out(row.expected.size());
        ASSERT_TRUE(DecodeDspAdpcmChannel(bytes, out.size(), row.coefficients, history, out.data()))
            << row.name;
        EXPECT_EQ(out, row.expected) << row.name;
    }
}

TEST(DspAdpcmCore, ACutFrameLeavesTheHistoryAtTheLastSampleAndShortBytesAreRefused) {
    const DspCoefficients repeat = Pairs({{0, 2048, 0}});
    DspAdpcmHistory history;
    Samples out(3);
    // Nibbles 7 at scale 2^4: 112 (+ 0.5 rounded down), then the last sample repeats and adds.
    ASSERT_TRUE(
        DecodeDspAdpcmChannel(HexBytes("04 70 00 00 00 00 00 00"), 1, repeat, history, out.data()));
    EXPECT_EQ(out[0], 112);
    ASSERT_TRUE(
        DecodeDspAdpcmChannel(HexBytes("00 00 00 00 00 00 00 00"), 2, repeat, history, out.data()));
    EXPECT_EQ(out[0], 112);
    EXPECT_FALSE(
        DecodeDspAdpcmChannel(HexBytes("00 00 00 00 00 00 00"), 1, repeat, history, out.data()));
}

// The coefficient tags hold their values in the platform's byte order: big-endian on the
// big-endian console, little-endian on the handheld.
TEST(DspAdpcmHeader, CoefficientsFollowThePlatformsByteOrder) {
    const std::string tag = "8f21 0800 fc00" + std::string(58, '0');
    const HeaderResult big = ParseHeader(HexBytes("5343486c30000000 50541000 " + tag + "ff"));
    const HeaderResult little = ParseHeader(HexBytes("5343486c30000000 50541400 " + tag + "ff"));
    ASSERT_EQ(big.problem.status, Status::Ok) << Describe(big.problem);
    ASSERT_EQ(little.problem.status, Status::Ok) << Describe(little.problem);
    ASSERT_TRUE(big.info.coefficients[0] && little.info.coefficients[0]);
    EXPECT_EQ((*big.info.coefficients[0])[0], 2048);
    EXPECT_EQ((*big.info.coefficients[0])[1], -1024);
    EXPECT_EQ((*little.info.coefficients[0])[0], 8);
    EXPECT_EQ((*little.info.coefficients[0])[1], 252);
}

}  // namespace
}  // namespace sx
