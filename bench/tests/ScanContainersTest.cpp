/*
 * Checks the containers the scan benchmarks write. For each seed, a generated container must have
 * exactly the requested size and exactly as many start and end markers as the stream count
 * returned. A dense container must be the nine-byte stream repeated back to back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bench/ScanContainers.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"

namespace {

// The search resumes one byte after each hit, so overlapping hits all count: "aaa" holds "aa"
// twice.
std::int64_t Occurrences(const std::string& bytes, const std::string& marker) {
    std::int64_t count = 0;
    for (std::size_t at = bytes.find(marker); at != std::string::npos;
         at = bytes.find(marker, at + 1)) {
        ++count;
    }
    return count;
}

TEST(ScanContainersTest, GeneratedContainerHoldsExactlyTheStreamsItCounts) {
    // The figures compare kestrin-scan's count with this one: no marker may arise by chance in
    // the filler, and every stream is whole.
    const testsupport::ScratchDirectory dir;
    for (const std::uint64_t seed : {bench::kScanContainerSeed, std::uint64_t{12345}}) {
        const std::string path = dir / "generated.dat";
        // The size is 8 MiB plus 77 bytes, and the file must come out at exactly that many bytes.
        const std::int64_t size = (std::int64_t{8} << 20) + 77;
        const std::int64_t streams = bench::WriteScanContainer(path, size, seed);
        const std::string bytes = testsupport::ReadFile(path);

        EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), size) << seed;
        EXPECT_GT(streams, 10) << seed;
        // Each stream holds exactly two "SC": one in its start marker, one in its end marker. Any
        // stray "SC" in the filler pushes the count above 2 * streams.
        EXPECT_EQ(Occurrences(bytes, "SC"), 2 * streams) << seed;
        EXPECT_EQ(Occurrences(bytes, "SCHl"), streams) << seed;
        EXPECT_EQ(Occurrences(bytes, std::string("SCEl\x08", 5)), streams) << seed;
    }
}

TEST(ScanContainersTest, DenseContainerIsNothingButNineByteStreams) {
    const testsupport::ScratchDirectory dir;
    const std::string path = dir / "dense.dat";
    // 150000 streams of 9 bytes each, so 1,350,000 bytes are expected.
    bench::WriteDenseContainer(path, 150000);

    std::string expected;
    for (int i = 0; i < 150000; ++i) {
        expected.append("SCHlSCEl\x08", 9);
    }
    EXPECT_TRUE(testsupport::ReadFile(path) == expected);
}

}  // namespace
