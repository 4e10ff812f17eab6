// Fixed-frame IMA's worked examples, each aimed at a wrong decoding it rules out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sx/codecs/FixedImaCodec.h"
#include "tests/support/sx/TestBytes.h"

namespace sx {
namespace {

using namespace testsupport;
using Samples = std::vector<std::int16_t>;

// A 36-byte frame: its 4-byte header, the first byte of nibbles, then 31 bytes of `rest`.
std::string ImaFrame(const char* header, const char* first, const char* rest = "00") {
    std::string hex = std::string(header) + first;
    for (int i = 0; i < 31; ++i) {
        hex += rest;
    }
    return hex;
}

TEST(FixedImaCore, WorkedExamples) {
    struct Row {
        const char* name;  // and the wrong decoding it rules out
        std::string frames;
        std::size_t from;  // the first sample that `expected` gives
        Samples expected;
    };
    const std::vector<Row> rows{
        // 1000 at step index 16 (step 34): nibble 7 adds 4 + 8 + 17 + 34, then nibble 0 adds 9
        // at index 24 (step 73). A big-endian header, or high nibble first, reads otherwise.
        {"little-endian header, low nibble first",
         ImaFrame("E8031000", "07"),
         0,
         {1000, 1063, 1072}},
        // Index 0x80 is -128, clamped to 0 (step 7): nibble 1 adds 0 + 1.
        {"a negative step index is clamped to 0", ImaFrame("00008000", "01"), 0, {0, 1}},
        // Index 0x60 is 96, clamped to 88 (step 32767): nibble 1 adds 4095 + 8191.
        {"a step index above 88 is clamped to 88", ImaFrame("00006000", "01"), 0, {0, 12286}},
        // Each frame starts from its own header, whatever the frame before reached.
        {"every frame reloads its state",
         ImaFrame("E8031000", "77", "77") + ImaFrame("0A000000", "00"),
         64,
         {10, 10}},
    };
    for (const Row& row : rows) {
        const std::vector<std::uint8_t> bytes = HexBytes(row.frames);
        Samples out(row.from + row.expected.size());
        ASSERT_TRUE(DecodeFixedImaChannel(bytes, out.size(), out.data())) << row.name;
        EXPECT_EQ(Samples(out.begin() + static_cast<std::ptrdiff_t>(row.from), out.end()),
                  row.expected)
            << row.name;
    }
}

// Nibble k gives sample k + 1, so the 64th nibble has no sample: a frame whose last nibble is
// 0xF decodes as the same frame with 0 there.
TEST(FixedImaCore, TheLastNibbleOfAFrameIsNotUsed) {
    std::string withZero = ImaFrame("E8031000", "17", "17");
    std::string withF = withZero;
    withF.replace(withF.size() - 2, 1, "F");  // high nibble of the last byte
    Samples zero(64);
    Samples f(64);
    ASSERT_TRUE(DecodeFixedImaChannel(HexBytes(withZero), 64, zero.data()));
    ASSERT_TRUE(DecodeFixedImaChannel(HexBytes(withF), 64, f.data()));
    EXPECT_EQ(zero, f);
    EXPECT_FALSE(DecodeFixedImaChannel(HexBytes(withZero), 65, zero.data()));
}

}  // namespace
}  // namespace sx
