#pragma once

// PS-ADPCM: 16-byte frames of 28 samples, a two-tap predictor chosen per frame from five
// filters, and a history that keeps the values before clamping. Pure functions over the bytes
// of one channel.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sx {

constexpr std::size_t kPsAdpcmFrameBytes = 16;  // filter and shift, flags, 14 bytes of nibbles
constexpr std::size_t kPsAdpcmFrameSamples = 28;

// The predictor's taps per filter, in 64ths of the previous and the one before.
constexpr std::array<std::array<std::int32_t, 2>, 5> kPsAdpcmFilters{{
    {0, 0},
    {60, 0},
    {115, -52},
    {98, -55},
    {122, -60},
}};

// The two previous values of one channel (h1 the newest), before clamping: a loud passage may
// carry them past the 16-bit range.
struct PsAdpcmHistory {
    std::int64_t h1 = 0;
    std::int64_t h2 = 0;
};

// Decodes `count` samples of one channel from consecutive frames at the start of `bytes` into
// out[0], out[stride], ... Returns false, with the history as far as it got, when the frames
// would run past the end of `bytes`.
bool DecodePsAdpcmChannel(std::span<const std::uint8_t> bytes, std::size_t count,
                          PsAdpcmHistory& history, std::int16_t* out, std::size_t stride = 1);

}  // namespace sx
