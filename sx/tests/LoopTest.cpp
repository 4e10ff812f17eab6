// The loop rules on their own: which loop a header names, the lengths that the loop options
// give, the fade's gains and the numbers of the options.
#include "sx/Loop.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sx {
namespace {

// One row of the loop-check table: the tags as a header would give them (absent when missing), the
// stream's total if known, and what CheckLoop must return.
struct CheckCase {
    std::string name;
    std::optional<std::uint32_t> startTag;
    std::optional<std::uint32_t> endTag;  // inclusive
    std::optional<std::uint32_t> total;
    LoopCheck::Kind kind;
    LoopPoints points;  // Loop and Unchecked
    std::string reason;
};

void PrintTo(const CheckCase& row, std::ostream* os) {
    *os << row.name;
}

// The start tag is always copied, defaulting to 0. Loop points are set only when an end tag
// exists, so StartTagAlone reaches CheckLoop with a start tag and no loop.
StreamInfo InfoOf(const CheckCase& row) {
    StreamInfo info;
    info.totalSamples = row.total;
    info.loopStartTag = row.startTag.value_or(0);
    if (row.endTag) {
        info.loopStart = row.startTag.value_or(0);
        // The end tag is inclusive and loopEndExclusive is not, so 499 becomes 500. Widening to 64
        // bits first turns 0xFFFFFFFF into 0x100000000 instead of wrapping to 0.
        info.loopEndExclusive = std::uint64_t{*row.endTag} + 1;
    }
    return info;
}

using Kind = LoopCheck::Kind;

// Traced through InfoOf, EndOnePast becomes an exclusive end of 1001 against 1000 samples and is
// ignored. Without a total the points come back Unchecked, yet a start after the end is still
// refused.
const std::vector<CheckCase> kChecks{
    {"NoTags", {}, {}, 1000, Kind::None, {}, ""},
    {"StartTagAlone", 100, {}, 1000, Kind::None, {}, ""},
    {"EndTagSaysNoLoop", 100, 0xFFFFFFFF, 1000, Kind::None, {}, ""},
    {"Inside", 100, 499, 1000, Kind::Loop, {100, 500}, ""},
    {"EndTagAlone", {}, 499, 1000, Kind::Loop, {0, 500}, ""},
    {"OneSampleAtZero", 0, 0, 1000, Kind::Loop, {0, 1}, ""},
    {"StartEqualsEnd", 700, 700, 1000, Kind::Loop, {700, 701}, ""},
    {"EndOnTheLastSample", 0, 999, 1000, Kind::Loop, {0, 1000}, ""},
    {"EndOnePast",
     0,
     1000,
     1000,
     Kind::Ignored,
     {},
     "the loop end 1000 is past the last sample 999"},
    {"EndBeforeStart",
     600,
     599,
     1000,
     Kind::Ignored,
     {},
     "the loop start 600 is after the loop end 599"},
    {"EmptyStream",
     0,
     0,
     0,
     Kind::Ignored,
     {},
     "the loop end 0 is past the end of the stream, which has no samples"},
    {"NoTotal", 100, 4999, {}, Kind::Unchecked, {100, 5000}, ""},
    {"NoTotalEndBeforeStart",
     6000,
     4999,
     {},
     Kind::Ignored,
     {},
     "the loop start 6000 is after the loop end 4999"},
};

class LoopChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(LoopChecks, TellTheLoopOrWhyThereIsNone) {
    const CheckCase& row = GetParam();
    const LoopCheck check = CheckLoop(InfoOf(row));
    EXPECT_EQ(check.kind, row.kind);
    // None and Ignored rows leave points default, so points are compared only where a loop is
    // expected.
    if (row.kind == Kind::Loop || row.kind == Kind::Unchecked) {
        EXPECT_EQ(check.points, row.points);
    }
    EXPECT_EQ(check.reason, row.reason);
}

// Row names become test names, so they must stay unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Tags, LoopChecks, ::testing::ValuesIn(kChecks),
                         [](const auto& row) { return row.param.name; });

// Every row uses the loop [1000, 5000), which is 4000 frames, at 1000 frames per second, with
// options read as mode, loop count, fade seconds and delay seconds. Two loops give 1000 + 2 × 4000
// = 9000, and a 10 s fade adds 10000. A 0.0004 s delay is 0.4 frame and truncates to nothing. In
// the last row 1.00015 loops end at 5000.6, which is truncated to 5000 before the 0.6-frame delay,
// which then truncates away too.
TEST(LoopPlans, LengthsTruncateEachStepOnTheRunningWholeNumber) {
    struct Row {
        const char* name;
        LoopOptions options;
        std::uint64_t fadeStart;
        std::uint64_t total;
    };
    // The loop [1000, 5000) at 1000 frames per second.
    const std::vector<Row> rows{
        {"two loops, 10 s fade", {LoopMode::Repeat, 2, 10, 0}, 9000, 19000},
        {"one and a half", {LoopMode::Repeat, 1.5, 10, 0}, 7000, 17000},
        {"a third: 1000 + 1333.2", {LoopMode::Repeat, 0.3333, 10, 0}, 2333, 12333},
        {"delay", {LoopMode::Repeat, 2, 10, 0.5}, 9500, 19500},
        {"delay below a frame", {LoopMode::Repeat, 2, 10, 0.0004}, 9000, 19000},
        {"fade of a frame and a half", {LoopMode::Repeat, 2, 0.0015, 0}, 9000, 9001},
        {"no fade", {LoopMode::Repeat, 1000, 0, 0}, 4001000, 4001000},
        {"truncated before the delay is added", {LoopMode::Repeat, 1.00015, 0, 0.0006}, 5000, 5000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LoopPlan plan = PlanLoop(row.options, {1000, 5000}, 1000);
        EXPECT_EQ(plan.mode, LoopMode::Repeat);
        EXPECT_EQ(plan.fadeStart, row.fadeStart);
        EXPECT_EQ(plan.total, row.total);
        // In Repeat mode the planned length is the plan's own total, whatever stream length is
        // passed.
        EXPECT_EQ(PlannedLength(plan, 6000), row.total);
    }
    // The ending: the loop body trunc(N) times, then the stream's rest after the loop end.
    for (const auto& [loops, plays, length] :
         {std::tuple{2.9, 2, 10000}, std::tuple{1.0, 1, 6000}, std::tuple{0.5, 0, 2000}}) {
        // For 2.9 loops the length is 1000 + 2 × 4000 + (6000 − 5000) = 10000. For 0.5 no loop
        // body plays, giving 1000 + 1000 = 2000.
        const LoopPlan plan = PlanLoop({LoopMode::Ending, loops, 10, 0}, {1000, 5000}, 1000);
        EXPECT_EQ(plan.plays, static_cast<std::uint64_t>(plays)) << loops;
        EXPECT_EQ(PlannedLength(plan, 6000), static_cast<std::uint64_t>(length)) << loops;
        // Without the stream's length the tail after the loop end cannot be counted, so no length
        // is planned.
        EXPECT_EQ(PlannedLength(plan, std::nullopt), std::nullopt);
    }
    // Once and with the loop points kept: the stream as it is.
    EXPECT_EQ(PlannedLength(PlanLoop({LoopMode::KeepPoints}, {1000, 5000}, 1000), 6000), 6000u);
    EXPECT_EQ(PlannedLength(PlanLoop({}, {1000, 5000}, 1000), std::nullopt), std::nullopt);
}

// At(k) is expected to be (n − k) / n rounded once to float, and Faded to multiply and truncate
// toward zero.
TEST(LoopFade, GainsAreRoundedOnceToSinglePrecisionAndSamplesTruncated) {
    // 1/3 is 0.333333343 in single precision; 3 times that is 1.00000003, which rounds to 1.
    const FadeGain three(3);
    EXPECT_EQ(three.At(0), 1.0f);
    EXPECT_EQ(three.At(1), 0.666666687f);
    EXPECT_EQ(three.At(2), 0.333333343f);
    EXPECT_EQ(Faded(32767, three.At(0)), 32767);
    EXPECT_EQ(Faded(-32768, three.At(1)), -21845);  // -21845.334
    EXPECT_EQ(Faded(100, three.At(2)), 33);
    EXPECT_EQ(Faded(-2, three.At(2)), 0);   // -0.67 toward zero
    EXPECT_EQ(Faded(-3, three.At(2)), -1);  // -1.00000003, rounded to -1

    // 10 seconds at 44.1 kHz: from full level down to one step above silence, never rising.
    const FadeGain tenSeconds(441000);
    EXPECT_EQ(tenSeconds.At(0), 1.0f);
    EXPECT_EQ(tenSeconds.At(440999), static_cast<float>(1.0 / 441000));
    // A stride of 997 checks about 440 neighbouring pairs spread across the whole fade rather than
    // every sample.
    for (std::uint64_t k = 1; k < 441000; k += 997) {
        EXPECT_LE(tenSeconds.At(k), tenSeconds.At(k - 1)) << k;
    }
}

// At least one digit is needed, so "" and "." fail. Signs, exponents, words, hex, commas and
// surrounding spaces all fail too.
TEST(LoopNumbers, AreDecimalDigitsWithOnePointAtMost) {
    const std::vector<std::pair<std::string, std::optional<double>>> rows{
        {"2", 2.0},
        {"2.5", 2.5},
        {".5", 0.5},
        {"2.", 2.0},
        {"0", 0.0},
        {"0010", 10.0},
        {"3600.000", 3600.0},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1e3", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x10", std::nullopt},
        {"1,5", std::nullopt},
        {" 2", std::nullopt},
        {"2 ", std::nullopt},
        {"1..2", std::nullopt},
        {"1.2.3", std::nullopt},
    };
    for (const auto& [text, value] : rows) {
        EXPECT_EQ(ParseLoopNumber(text), value) << '"' << text << '"';
        if (value) {
            // Whatever LoopNumberText writes must parse back to the same value, so its output
            // stays inside the accepted grammar.
            EXPECT_EQ(ParseLoopNumber(LoopNumberText(*value)), value) << text;
        }
    }
    // Small values are written positionally, as 0.00001 rather than with an exponent, which the
    // parser would refuse.
    EXPECT_EQ(LoopNumberText(0.1), "0.1");
    EXPECT_EQ(LoopNumberText(1000), "1000");
    EXPECT_EQ(LoopNumberText(0.00001), "0.00001");
}

}  // namespace
}  // namespace sx
