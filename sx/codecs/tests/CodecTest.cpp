// Small vectors for the codec cores, each chosen to expose one way of getting them wrong.

#include <gtest/gtest.h>

#include <vector>

#include "sx/CodecTable.h"
#include "sx/codecs/AdpcmCodec.h"
#include "sx/codecs/CodecFactories.h"
#include "sx/codecs/ImaCodec.h"
#include "tests/support/sx/TestBytes.h"

namespace sx {
namespace {

using namespace testsupport;

std::vector<std::int16_t> DecodeFrames(const std::vector<std::uint8_t>& bytes, std::size_t count,
                                       AdpcmRounding rounding, bool pcmFrames,
                                       AdpcmHistory& history, bool* ok = nullptr) {
    std::vector<std::int16_t> out(count);
    const bool decoded =
        DecodeAdpcmChannel(bytes, count, rounding, pcmFrames, history, out.data(), 1);
    if (ok != nullptr) {
        *ok = decoded;
    }
    return out;
}

std::vector<std::int16_t> Padded(std::vector<std::int16_t> head, std::size_t size) {
    head.resize(size, 0);
    return head;
}

// Filter 0 with shift 15 makes the history irrelevant: the rows show an arithmetic shift (a
// truncating division gives 0, 0, 0, 0, 1 and -1, 0, 0, 0, 0) and where the rounding applies.
TEST(AdpcmCore, NegativeValuesShiftArithmeticallyWithEachRounding) {
    const auto frame = HexBytes("0F 8F E1 70 00 00 00 00 00 00 00 00 00 00 00");
    AdpcmHistory zero;
    EXPECT_EQ(DecodeFrames(frame, 28, AdpcmRounding::AddHalf, false, zero),
              Padded({-1, 0, 0, 0, 1}, 28));
    zero = {};
    EXPECT_EQ(DecodeFrames(frame, 28, AdpcmRounding::None, true, zero), Padded({-1, -1, -1}, 28));
}

// The history keeps the clamped output: from a clamped 32767 the second frame decays at once
// instead of staying at the clamp.
TEST(AdpcmCore, HistoryHoldsTheClampedOutput) {
    AdpcmHistory history{30000, 0};
    const auto loud = DecodeFrames(HexBytes("10 77777777777777 77777777777777"), 28,
                                   AdpcmRounding::AddHalf, false, history);
    EXPECT_EQ(loud, std::vector<std::int16_t>(28, 32767));
    const auto decay = DecodeFrames(HexBytes("1C 00000000000000 00000000000000"), 6,
                                    AdpcmRounding::AddHalf, false, history);
    EXPECT_EQ(decay, (std::vector<std::int16_t>{30719, 28799, 26999, 25312, 23730, 22247}));
}

TEST(AdpcmCore, UncompressedFrameSetsTheHistoryFromItsHeaderPair) {
    // 0xEE, h1 = 1000, h2 = 2000, then samples 5, -6, 7, ... (only three are asked for).
    std::vector<std::uint8_t> bytes = HexBytes("EE 03E8 07D0 0005 FFFA 0007");
    bytes.resize(kPcmFrameBytes, 0);
    // A following ADPCM frame with filter 1 and zero nibbles predicts 240/256 of h1.
    const auto next = HexBytes("10 00000000000000 00000000000000");
    bytes.insert(bytes.end(), next.begin(), next.end());
    AdpcmHistory history;
    const auto out = DecodeFrames(bytes, 29, AdpcmRounding::None, true, history);
    EXPECT_EQ(std::vector<std::int16_t>(out.begin(), out.begin() + 3),
              (std::vector<std::int16_t>{5, -6, 7}));
    EXPECT_EQ(out[28], 1000 * 240 / 256);

    AdpcmHistory partial;
    DecodeFrames(bytes, 3, AdpcmRounding::None, true, partial);
    EXPECT_EQ(partial.h1, 1000);
    EXPECT_EQ(partial.h2, 2000);
}

TEST(AdpcmCore, MarkerIsAnOrdinaryFrameWhereUncompressedFramesAreOff) {
    // As an ADPCM frame 0xEE has filter 14 and shift 14; the taps come from entries 14 and 18
    // of the 20-entry table (10 and -3).
    const auto bytes = HexBytes("EE 10000000000000 00000000000000");
    AdpcmHistory history{1000, 0};
    bool ok = false;
    const auto out = DecodeFrames(bytes, 2, AdpcmRounding::AddHalf, false, history, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, (std::vector<std::int16_t>{39, -10}));  // (64 + 10000 + 128) >> 8, ...
}

TEST(AdpcmCore, FramesThatRunPastTheBytesAreRefused) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t count;
    };
    std::vector<std::uint8_t> shortPcm = HexBytes("EE 0000 0000");
    const std::vector<Row> rows{
        {"fourteen bytes for one frame", std::vector<std::uint8_t>(14, 0), 1},
        {"one frame for 29 samples", std::vector<std::uint8_t>(15, 0), 29},
        {"uncompressed frame cut short", shortPcm, 1},
        {"nothing at all", {}, 1},
    };
    for (const Row& row : rows) {
        AdpcmHistory history;
        bool ok = true;
        DecodeFrames(row.bytes, row.count, AdpcmRounding::None, true, history, &ok);
        EXPECT_FALSE(ok) << row.name;
    }
}

TEST(AdpcmCore, StereoPackedSplitsFiltersShiftsAndNibblesBetweenChannels) {
    // Left: filter 0, shift 12, nibbles 1; right: filter 0, shift 12, nibbles -1.
    std::vector<std::uint8_t> frame = HexBytes("00 CC");
    frame.resize(kStereoPackedFrameBytes, 0x1F);
    std::array<AdpcmHistory, 2> history{};
    std::vector<std::int16_t> out(2 * 28);
    ASSERT_TRUE(DecodeStereoPacked(frame, 28, history, out.data()));
    EXPECT_EQ(out[0], 1);   // (256 + 128) >> 8
    EXPECT_EQ(out[1], -1);  // (-256 + 128) >> 8
    EXPECT_FALSE(DecodeStereoPacked(frame, 29, history, out.data()));
}

TEST(ImaCore, ExpandsByShiftAndAddAndClamps) {
    struct Row {
        const char* name;
        ImaState state;
        std::uint8_t byte;
        std::vector<std::int16_t> expected;
        int indexAfter;
    };
    const std::vector<Row> rows{
        // step 7: 0 + 1 + 3 + 7 = 11, then step 16 (index 8): 2.
        {"first steps", {0, 0}, 0x70, {11, 13}, 7},
        // step 11 with nibble 5: shift-and-add gives 14 where multiplying gives 15.
        {"shift and add, not multiply", {100, 4}, 0x58, {114, 112}, 7},
        {"clamps high", {32760, 88}, 0x77, {32767, 32767}, 88},
        {"clamps low", {-32760, 88}, 0xFF, {-32768, -32768}, 88},
    };
    for (const Row& row : rows) {
        ImaState state = row.state;
        std::vector<std::int16_t> out(2);
        ASSERT_TRUE(DecodeImaMono(std::vector<std::uint8_t>{row.byte}, 2, state, out.data()));
        EXPECT_EQ(out, row.expected) << row.name;
        EXPECT_EQ(state.stepIndex, row.indexAfter) << row.name;
    }
}

// The state stored at a block's start is where decoding begins: its predictor as it is, its step
// index clamped into the table. Nibble 1 adds step / 8 + step / 4 to the predictor.
TEST(ImaCore, DecodingStartsFromTheStoredStateWithItsStepIndexClamped) {
    struct Row {
        const char* name;
        std::int16_t predictor;
        std::int16_t stepIndex;
        std::int16_t expected;
    };
    const std::vector<Row> rows{
        {"index inside the table (step 50)", 0, 20, 18},
        {"negative predictor", -5, 20, 13},
        {"index below the table: step 7", 0, -3, 1},
        {"index above the table: step 32767", 0, 300, 12286},
    };
    for (const Row& row : rows) {
        ImaState state = ImaStateFromBlock(row.predictor, row.stepIndex);
        std::vector<std::int16_t> out(1);
        ASSERT_TRUE(DecodeImaMono(HexBytes("10"), 1, state, out.data())) << row.name;
        EXPECT_EQ(out[0], row.expected) << row.name;
    }
}

// A mono block with an odd count leaves the low nibble of its last byte unused, and a block too
// short for its count decodes nothing and leaves the state as it was.
TEST(ImaCore, MonoOddCountLeavesTheLastNibbleAndShortBytesDecodeNothing) {
    // 7 from step 7 gives 11 (index 8, step 16); 0 then adds 2 (index 7, step 14), then 1.
    const std::vector<std::int16_t> expected{11, 13, 14};
    for (const char* bytes : {"70 00", "70 0F", "70 07"}) {
        ImaState state{0, 0};
        std::vector<std::int16_t> out(3);
        ASSERT_TRUE(DecodeImaMono(HexBytes(bytes), 3, state, out.data())) << bytes;
        EXPECT_EQ(out, expected) << bytes;
        EXPECT_EQ(state.predictor, 14) << bytes;
        EXPECT_EQ(state.stepIndex, 6) << bytes;
    }
    ImaState state{100, 30};
    std::vector<std::int16_t> untouched{-1, -1, -1};
    EXPECT_FALSE(DecodeImaMono(HexBytes("70"), 3, state, untouched.data()));
    EXPECT_EQ(untouched, (std::vector<std::int16_t>{-1, -1, -1}));
    EXPECT_EQ(state.predictor, 100);
    EXPECT_EQ(state.stepIndex, 30);
}

// In a stereo block each byte holds one sample of both channels: the high nibble is the left
// channel's, the low nibble the right's, and each channel keeps its own state.
TEST(ImaCore, StereoBytesSplitIntoLeftHighAndRightLowNibbles) {
    std::array<ImaState, 2> pair{};
    std::vector<std::int16_t> stereo(4);
    ASSERT_TRUE(DecodeImaStereo(HexBytes("7F 00"), 2, pair, stereo.data()));
    // Left 7 then 0: 11, 13. Right -7 (nibble F) then 0: -11, -9.
    EXPECT_EQ(stereo, (std::vector<std::int16_t>{11, -11, 13, -9}));

    std::array<ImaState, 2> fresh{};
    std::vector<std::int16_t> untouched{-1, -1, -1, -1};
    EXPECT_FALSE(DecodeImaStereo(HexBytes("7F"), 2, fresh, untouched.data()));
    EXPECT_EQ(untouched, (std::vector<std::int16_t>{-1, -1, -1, -1}));
    EXPECT_EQ(fresh[0].predictor, 0);
    EXPECT_EQ(fresh[1].predictor, 0);
}

// The codec table says which codecs are decoded; the factories must agree, row by row, or a
// decoded codec would be refused at its first stream (or a refused one half-decoded).
TEST(CodecFactories, ExactlyTheDecodedRowsOfTheTableHaveAFactory) {
    for (const CodecRow& row : kCodecTable) {
        EXPECT_EQ(HasDecoderFactory(row.id), row.IsDecoded()) << row.name;
    }
    EXPECT_FALSE(HasDecoderFactory(static_cast<std::uint32_t>(kCodecTable.size())));
}

}  // namespace
}  // namespace sx
