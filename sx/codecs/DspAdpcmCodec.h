#pragma once

// DSP-ADPCM: 8-byte frames of 14 samples, a two-tap predictor chosen per frame from the
// channel's eight coefficient pairs (11 fraction bits), and a clamped history. Pure functions
// over the bytes of one channel.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sx {

constexpr std::size_t kDspAdpcmFrameBytes = 8;  // index and scale, 7 bytes of nibbles
constexpr std::size_t kDspAdpcmFrameSamples = 14;

// The eight coefficient pairs of one channel, as the header's coefficient tag holds them: pair i
// is (coefficients[2i], coefficients[2i + 1]).
using DspCoefficients = std::array<std::int16_t, 16>;

// The two previous output samples of one channel (h1 the newest).
struct DspAdpcmHistory {
    std::int32_t h1 = 0;
    std::int32_t h2 = 0;
};

// Decodes `count` samples of one channel from consecutive frames at the start of `bytes` into
// out[0], out[stride], ... Returns false, with the history as far as it got, when the frames
// would run past the end of `bytes`.
bool DecodeDspAdpcmChannel(std::span<const std::uint8_t> bytes, std::size_t count,
                           const DspCoefficients& coefficients, DspAdpcmHistory& history,
                           std::int16_t* out, std::size_t stride = 1);

}  // namespace sx
