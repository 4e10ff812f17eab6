#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The seed of the scan benchmark's containers, so that its figures can be compared from run to
// run.
constexpr std::uint64_t kScanContainerSeed = 0x9E3779B97F4A7C15ull;

// Writes a container of size bytes made from the seed: random filler with every "SC" broken up,
// and streams ("SCHl", 1 to 301 KiB of filler, "SCEl" 0x08) after gaps of none, a few bytes,
// less than the scan's window or more than one. Gives how many streams it holds.
std::int64_t WriteScanContainer(const std::string& path, std::int64_t size,
                                std::uint64_t seed = kScanContainerSeed);

// Writes a container of nothing but count streams of 9 bytes each ("SCHlSCEl" 0x08), back to
// back.
void WriteDenseContainer(const std::string& path, std::int64_t count);

// Writes a container of nothing but the audio of movies in two languages, tracks of 17 bytes
// each (a header block that looks like one, and the end pattern) interleaved in pairs, about
// size bytes in all; returns how many tracks it holds.
std::int64_t WriteDenseTrackContainer(const std::string& path, std::int64_t size);

// A generated tree of files, as WriteScanTree made it.
struct ScanTree {
    std::vector<std::string> paths;  // every file, in no particular order
    std::int64_t bytes = 0;
    std::int64_t streams = 0;
};

// Writes files files below root (a folder that exists), 50 to a folder in folders two deep
// ("d3/d17/f3870.big"), made from the seed. Their sizes spread evenly over their logarithm from
// 0 bytes to maxBytes, as a game's files do (many small, a few large), and each file of 64 bytes
// or more holds 1 to 4 streams between random filler.
ScanTree WriteScanTree(const std::string& root, std::int64_t files, std::int64_t maxBytes,
                       std::uint64_t seed = kScanContainerSeed);

}  // namespace bench
