#pragma once

// IMA ADPCM in fixed 36-byte frames of 64 samples, one channel per frame: each frame stores its
// first sample and step index, so nothing carries from frame to frame. Pure functions over the
// bytes of one channel.

#include <cstddef>
#include <cstdint>
#include <span>

namespace sx {

constexpr std::size_t kFixedImaFrameBytes = 36;  // 4-byte header, 32 bytes of nibbles
constexpr std::size_t kFixedImaFrameSamples = 64;

// Decodes `count` samples of one channel from consecutive frames at the start of `bytes` into
// out[0], out[stride], ... Returns false when the frames would run past the end of `bytes`.
bool DecodeFixedImaChannel(std::span<const std::uint8_t> bytes, std::size_t count,
                           std::int16_t* out, std::size_t stride = 1);

}  // namespace sx
