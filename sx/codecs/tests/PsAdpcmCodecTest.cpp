// PS-ADPCM's worked examples, each aimed at a wrong decoding it rules out, and the stereo layout
// of the oldest blocks.

#include <gtest/gtest.h>

#include <vector>

#include "sx/codecs/Decoder.h"
#include "sx/codecs/PsAdpcmCodec.h"
#include "tests/support/sx/StreamBuilder.h"
#include "tests/support/sx/TestBytes.h"

namespace sx {
namespace {

using namespace testsupport;
using Samples = std::vector<std::int16_t>;

// A frame: filter and shift, flags, the first byte of nibbles, then 13 bytes of `rest`.
std::string Frame(const char* head, const char* flags, const char* first, const char* rest) {
    std::string hex = std::string(head) + flags + first;
    for (int i = 0; i < 13; ++i) {
        hex += rest;
    }
    return hex;
}

// A frame whose 14 bytes of nibbles all hold `nibbles`.
std::string Frame(const char* head, const char* flags, const char* nibbles) {
    return Frame(head, flags, nibbles, nibbles);
}

Samples Join(std::initializer_list<Samples> parts) {
    Samples all;
    for (const Samples& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Samples Times(std::size_t count, std::int16_t value) {
    return Samples(count, value);
}

TEST(PsAdpcmCore, WorkedExamples) {
    struct Row {
        const char* name;  // and the wrong decoding it rules out
        std::string frames;
        PsAdpcmHistory history;
        Samples expected;
    };
    const std::vector<Row> rows{
        {"predictor rounds down, not towards zero (which gives -1, 0, 0, ...)",
         Frame("1C", "00", "0F", "00"),
         {},
         Times(28, -1)},
        {"the low nibble is the earlier sample",
         Frame("0C", "00", "21", "00"),
         {},
         Join({{1, 2}, Times(26, 0)})},
        {"flag 7 silences the frame and the history",
         Frame("0C", "07", "77") + Frame("10", "00", "00"),
         {1000, 1000},
         Times(56, 0)},
        {"flags 1 and 3 are marks, decoded as usual",
         Frame("0C", "01", "11") + Frame("0C", "03", "11"),
         {},
         Times(56, 1)},
        {"flag 8 and above silence too", Frame("0C", "0E", "11"), {5, 5}, Times(28, 0)},
        {"a filter above 4 predicts nothing (filter 0)",
         Frame("5C", "00", "11"),
         {20000, 20000},
         Times(28, 1)},
        {"a shift above 12 is shift 9: 1 counts 8", Frame("0D", "00", "11"), {}, Times(28, 8)},
    };
    for (const Row& row : rows) {
        const std::vector<std::uint8_t> bytes = HexBytes(row.frames);
        PsAdpcmHistory history = row.history;
        Samples out(row.expected.size());
        ASSERT_TRUE(DecodePsAdpcmChannel(bytes, out.size(), history, out.data())) << row.name;
        EXPECT_EQ(out, row.expected) << row.name;
    }
}

// Frames A (filter 0, all 7s) and B (filter 1, all 7s) drive the history far past the clamp
// (388154 after B); two frames of zero nibbles with filter 1 then stay at the clamp for 38
// samples. A decoder that keeps the clamped value decays from the first sample of frame C:
// 30719, 28799, 26999, 25311, ...
TEST(PsAdpcmCore, HistoryKeepsTheValueBeforeClamping) {
    const std::vector<std::uint8_t> bytes =
        HexBytes(Frame("00", "00", "77") + Frame("10", "00", "77") + Frame("10", "00", "00") +
                 Frame("10", "00", "00"));
    PsAdpcmHistory history;
    Samples out(4 * 28);
    ASSERT_TRUE(DecodePsAdpcmChannel(bytes, out.size(), history, out.data()));
    EXPECT_EQ(Samples(out.begin(), out.begin() + 28), Times(28, 28672));
    EXPECT_EQ(Samples(out.begin() + 28, out.begin() + 3 * 28 + 10), Times(2 * 28 + 10, 32767));
    EXPECT_EQ(Samples(out.begin() + 3 * 28 + 10, out.begin() + 3 * 28 + 12),
              (Samples{31318, 29360}));
    EXPECT_EQ(Samples(out.end() - 3, out.end()), (Samples{11891, 11147, 10450}));
}

TEST(PsAdpcmCore, ACutFrameLeavesTheHistoryAtTheLastSampleAndShortBytesAreRefused) {
    // A frame of filter 0 and shift 6 outputs 64 for each nibble 1; after 3 of its samples the
    // next block's frame of filter 1 predicts from the last: 60 × 64 / 64.
    const std::vector<std::uint8_t> first = HexBytes(Frame("06", "00", "11"));  // 1 × 64 each
    PsAdpcmHistory history;
    Samples out(3);
    ASSERT_TRUE(DecodePsAdpcmChannel(first, 3, history, out.data()));
    EXPECT_EQ(out, (Samples{64, 64, 64}));
    const std::vector<std::uint8_t> next = HexBytes(Frame("10", "00", "00"));
    ASSERT_TRUE(DecodePsAdpcmChannel(next, 1, history, out.data()));
    EXPECT_EQ(out[0], 60);

    const std::vector<std::uint8_t> shortBytes(15, 0);
    EXPECT_FALSE(DecodePsAdpcmChannel(shortBytes, 1, history, out.data()));
}

// The oldest blocks split their payload after a 16-byte header into equal parts, one per
// channel, whatever the count field says. Reading it as 16-byte frames taken in turn by the
// channels would give the left channel 1s then 2s.
TEST(PsAdpcmStream, OldestStereoBlocksHoldContiguousHalves) {
    const std::string header = "5343486c 18000000 50540100 fd 820102 84025622 ff 000000";
    const std::string block = "5343446c 50000000 00000000 00000000" + Frame("0C", "00", "11") +
                              Frame("0C", "00", "11") + Frame("0C", "00", "22") +
                              Frame("0C", "00", "22");
    const MemoryDecode decoded = DecodeToWav(HexBytes(header + block + "5343456c08"));
    ASSERT_EQ(decoded.result.problem.status, Status::Ok) << Describe(decoded.result.problem);
    Samples expected;
    for (int i = 0; i < 56; ++i) {
        expected.push_back(1);
        expected.push_back(2);
    }
    EXPECT_EQ(ParseWav(decoded.wav).samples, expected);
}

}  // namespace
}  // namespace sx
