// VADPCM's worked examples, each aimed at a wrong decoding it rules out, and how a codebook is
// read from its tag.

#include <gtest/gtest.h>

#include <vector>

#include "sx/codecs/VadpcmCodec.h"
#include "tests/support/sx/TestBytes.h"

namespace sx {
namespace {

using namespace testsupport;
using Samples = std::vector<std::int16_t>;

// A codebook whose predictor `p` weighs the older sample before a vector by `older` and the
// newer by `newer`, for every sample of the vector; other predictors are zero.
VadpcmBook Flat(std::size_t p, std::int32_t older, std::int32_t newer) {
    VadpcmBook book{};
    book[p][0].fill(older);
    book[p][1].fill(newer);
    return book;
}

Samples Ramp(std::int16_t from, std::size_t count) {
    Samples samples;
    for (std::size_t i = 0; i < count; ++i) {
        samples.push_back(static_cast<std::int16_t>(from + i));
    }
    return samples;
}

TEST(VadpcmCore, WorkedExamples) {
    const VadpcmBook repeat = Flat(0, 0, 2048);  // each sample continues from the one before
    struct Row {
        const char* name;  // and the wrong decoding it rules out
        VadpcmBook book;
        const char* frame;
        VadpcmHistory history;
        Samples expected;
    };
    Samples sevenThenFives{7};
    sevenThenFives.resize(16, 5);
    Samples halves(8, 50);
    halves.resize(16, 25);
    const std::vector<Row> rows{
        // Each sample adds its code to all before it in its vector, and the second vector starts
        // from the first one's last samples: 1, 2, ..., 16 (without the sum over the vector's
        // earlier codes: 1, 1, ..., or a restart at the second vector).
        {"earlier codes of the vector, history between vectors",
         repeat,
         "00 11 11 11 11 11 11 11 11",
         {},
         Ramp(1, 16)},
        // Scale 2^1, codes +2, -2, then 0, from h1 = 5: high nibble first.
        {"scale, high nibble first, newer history sample",
         repeat,
         "10 1F 00 00 00 00 00 00 00",
         {5, 3},
         sevenThenFives},
        // Predictor 1 weighs only the older sample, by a half: 100 gives 50 for the first vector,
        // and its last two samples 50 give 25 for the second (swapping older and newer gives 0).
        {"predictor index, older history sample",
         Flat(1, 1024, 0),
         "01 00 00 00 00 00 00 00 00",
         {0, 100},
         halves},
        {"a predictor index above 7 reads predictor 7",
         Flat(7, 0, 2048),
         "0F 00 00 00 00 00 00 00 00",
         {9, 0},
         Samples(16, 9)},
    };
    for (const Row& row : rows) {
        const std::vector<std::uint8_t> bytes = HexBytes(row.frame);
        VadpcmHistory history = row.history;
        Samples out(row.expected.size());
        ASSERT_TRUE(DecodeVadpcmChannel(bytes, out.size(), row.book, history, out.data()))
            << row.name;
        EXPECT_EQ(out, row.expected) << row.name;
    }
}

// A block that stops inside a frame: the next block predicts from the last two samples output.
// (Keeping the history from before the cut frame would make the next block start from 0.)
TEST(VadpcmCore, ACutFrameLeavesTheHistoryAtTheLastTwoSamplesOutput) {
    const VadpcmBook repeat = Flat(0, 0, 2048);
    VadpcmHistory history;
    Samples out(5);
    ASSERT_TRUE(DecodeVadpcmChannel(HexBytes("00 11 11 11 11 11 11 11 11"), 5, repeat, history,
                                    out.data()));
    EXPECT_EQ(out, Ramp(1, 5));
    EXPECT_EQ(history.h1, 5);
    EXPECT_EQ(history.h2, 4);
    ASSERT_TRUE(DecodeVadpcmChannel(HexBytes("00 00 00 00 00 00 00 00 00"), 3, repeat, history,
                                    out.data()));
    EXPECT_EQ(Samples(out.begin(), out.begin() + 3), (Samples{5, 5, 5}));

    EXPECT_FALSE(
        DecodeVadpcmChannel(HexBytes("00 00 00 00 00 00 00 00"), 1, repeat, history, out.data()));
}

TEST(VadpcmBook, ReadsBigEndianCoefficientsAndBoundsWhatTheTagClaims) {
    struct Row {
        const char* name;
        std::string blob;
        bool read;
        std::int32_t first;  // book[0][0][0]
        std::int32_t last;   // book[0][1][7]
    };
    std::string predictor = "0800";  // 2048, then 14 zeros and -2
    for (int i = 0; i < 14; ++i) {
        predictor += "0000";
    }
    predictor += "fffe";
    const std::vector<Row> rows{
        {"order 2, one predictor", "00000002 00000001" + predictor, true, 2048, -2},
        {"another order is read as 2", "00000001 00000001" + predictor, true, 2048, -2},
        {"a count above 8 reads what the blob holds", "00000002 7fffffff" + predictor, true, 2048,
         -2},
        {"coefficients past the blob are 0", "00000002 00000001 0800", true, 2048, 0},
        {"no room for the counts", "00000002 0000", false, 0, 0},
    };
    for (const Row& row : rows) {
        VadpcmBook book;
        book[0][0][0] = 77;
        EXPECT_EQ(ReadVadpcmBook(HexBytes(row.blob), book), row.read) << row.name;
        EXPECT_EQ(book[0][0][0], row.first) << row.name;
        EXPECT_EQ(book[0][1][7], row.last) << row.name;
        EXPECT_EQ(book[1][0][0], 0) << row.name;
    }
}

}  // namespace
}  // namespace sx
