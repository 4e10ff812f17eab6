#pragma once

#include <cstdint>
#include <string>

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

}  // namespace bench
