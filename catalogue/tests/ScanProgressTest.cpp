/*
 * Tests ScanProgress, which maps read offsets within a 64-bit container size onto a 32-bit
 * progress range. The size is kept as the maximum where it fits and scaled evenly where it does
 * not.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "catalogue/ScanProgress.h"

namespace {

using catalogue::ScanProgress;

// Held as 64-bit so the case sizes derived from it do not overflow.
constexpr std::int64_t kLargest32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kGibibyte = std::int64_t{1} << 30;

struct ProgressCase {
    const char* name;
    std::int64_t size;
    std::int32_t maximum;
    std::int32_t halfWay;  // the position when half of the container has been read
};

class ScanProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ScanProgressTest, KeepsTheRangeOfTheSizeWhereItFitsAndScalesItEvenlyWhereItDoesNot) {
    const ProgressCase& c = GetParam();
    const ScanProgress progress(c.size);
    EXPECT_EQ(progress.Maximum(), c.maximum);
    EXPECT_EQ(progress.At(0), 0);
    EXPECT_EQ(progress.At(c.size / 2), c.halfWay);
    EXPECT_EQ(progress.At(c.size), c.size == 0 ? 0 : c.maximum);
    // Evenly: equal steps of the read position move the indicator by equal steps, to a unit.
    const std::int64_t step = c.size / 8;
    for (int i = 1; i < 8; ++i) {
        const std::int64_t moved = progress.At(step * (i + 1)) - progress.At(step * i);
        EXPECT_LE(std::abs(moved - (progress.At(step) - progress.At(0))), 1) << "step " << i;
    }
}

// The expected numbers fit dividing by the least whole number that brings the size within 2^31 -
// 1: 2 GiB / 2 = 1073741824, 5 GiB / 3 = 1789569706, and its half 2684354560 / 3 = 894784853. An
// empty size still has maximum 1.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ScanProgressTest,
    ::testing::Values(ProgressCase{"Empty", 0, 1, 0}, ProgressCase{"OneByte", 1, 1, 0},
                      ProgressCase{"Small", 36, 36, 18},
                      ProgressCase{"LargestUnscaled", kLargest32, kLargest32, kLargest32 / 2},
                      ProgressCase{"TwoGibibytes", 2 * kGibibyte, kGibibyte, kGibibyte / 2},
                      ProgressCase{"FiveGibibytes", 5 * kGibibyte, 1789569706, 894784853},
                      ProgressCase{"LargestFile", std::numeric_limits<std::int64_t>::max(),
                                   2147483646, 1073741823}),
    [](const ::testing::TestParamInfo<ProgressCase>& row) { return std::string(row.param.name); });

}  // namespace
