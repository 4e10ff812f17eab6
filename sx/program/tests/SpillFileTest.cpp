// The file that keeps a long loop body: what goes in comes back from any place, across the
// pieces in which it is written, and nothing of it shows in its directory.
#include "sx/program/SpillFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"

namespace sx {
namespace {

TEST(SpillFileTest, GivesBackWhatWentInFromAnyPlace) {
    const testsupport::ScratchDirectory scratch;
    std::string error;
    SpillFile file(scratch.Path(), error);
    ASSERT_TRUE(file.IsOpen()) << error;
    // Far more than the file gathers before each write, in pieces of odd sizes.
    std::vector<std::int16_t> samples(700001);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(i * 7919);
    }
    for (std::size_t at = 0; at < samples.size();) {
        const std::size_t piece = std::min<std::size_t>(samples.size() - at, 1 + at % 99991);
        ASSERT_TRUE(file.Append(samples.data() + at, piece));
        at += piece;
    }
    for (const std::size_t at : {std::size_t{0}, std::size_t{131071}, std::size_t{650000}}) {
        std::vector<std::int16_t> back(50001);
        ASSERT_TRUE(file.Read(at, back.data(), back.size())) << error;
        EXPECT_TRUE(std::equal(back.begin(), back.end(), samples.begin() + at)) << at;
    }
    // Past what went in, nothing comes back.
    std::vector<std::int16_t> beyond(10);
    EXPECT_FALSE(file.Read(samples.size() - 5, beyond.data(), beyond.size()));
    EXPECT_EQ(testsupport::DirectoryEntries(scratch.Path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace sx
