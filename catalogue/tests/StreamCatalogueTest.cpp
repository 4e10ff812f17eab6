/*
 * Checks StreamCatalogue's bookkeeping. Add appends a start and an end together, so both counts
 * move as one. ClearStreams empties the lists but keeps the container path. Reset names the next
 * container and gives back the memory of the lists. A RunningScan marks a scan as running for
 * exactly its own lifetime, whatever Reset does meanwhile.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "catalogue/StreamCatalogue.h"

namespace {

using catalogue::StreamCatalogue;
using Offsets = std::vector<std::int64_t>;

TEST(StreamCatalogueTest, StartsAndEndsAreAddedAndClearedTogether) {
    StreamCatalogue catalogue;
    catalogue.Reset("/music/box.dat");
    catalogue.Add(16, 40);
    catalogue.Add(52, 61);

    EXPECT_EQ(catalogue.ContainerPath(), "/music/box.dat");
    EXPECT_EQ(catalogue.StreamStarts(), (Offsets{16, 52}));
    EXPECT_EQ(catalogue.StreamEnds(), (Offsets{40, 61}));
    EXPECT_EQ(catalogue.StreamCount(), 2);
    EXPECT_EQ(catalogue.EndCount(), 2);

    catalogue.ClearStreams();
    EXPECT_EQ(catalogue.ContainerPath(), "/music/box.dat") << "the container stays";
    EXPECT_TRUE(catalogue.StreamStarts().empty());
    EXPECT_TRUE(catalogue.StreamEnds().empty());
    EXPECT_EQ(catalogue.StreamCount(), 0);
    EXPECT_EQ(catalogue.EndCount(), 0);
}

TEST(StreamCatalogueTest, ResetNamesTheNextContainerAndGivesBackTheMemoryOfTheLastList) {
    StreamCatalogue catalogue;
    catalogue.Reset("/music/long.dat");
    // A hundred thousand pairs make the vectors grow a large buffer, so a capacity of zero
    // afterwards shows that Reset released it rather than only emptying it.
    for (std::int64_t i = 0; i < 100000; ++i) {
        catalogue.Add(10 * i, 10 * i + 9);
    }

    catalogue.Reset("/music/short.dat");

    EXPECT_EQ(catalogue.ContainerPath(), "/music/short.dat");
    EXPECT_EQ(catalogue.StreamCount(), 0);
    EXPECT_EQ(catalogue.EndCount(), 0);
    EXPECT_EQ(catalogue.StreamStarts().capacity(), 0u);
    EXPECT_EQ(catalogue.StreamEnds().capacity(), 0u);
}

TEST(StreamCatalogueTest, AScanIsMarkedAsRunningForAsLongAsItLasts) {
    StreamCatalogue catalogue;
    EXPECT_FALSE(catalogue.ScanRunning());
    {
        // The mark follows this guard's scope. Leaving the block must clear it, which the check
        // after the block confirms.
        const StreamCatalogue::RunningScan running(catalogue);
        EXPECT_TRUE(catalogue.ScanRunning());
        catalogue.Reset("/music/box.dat");
        EXPECT_TRUE(catalogue.ScanRunning()) << "a reset during the scan leaves the mark";
    }
    EXPECT_FALSE(catalogue.ScanRunning());
}

}  // namespace
