#pragma once

// The conversion of the MPEG decoder's float samples to 16 bits: multiply by 32767, truncate
// toward zero, clamp. Not the library's own 16-bit output, which scales and rounds otherwise.

#include <cstdint>
#include <span>
#include <vector>

namespace sx {

inline std::int16_t FloatToPcm16(float sample) {
    float scaled = sample * 32767.0f;
    // Clamped in float, before the conversion, which is undefined out of range (and for NaN,
    // which passes both comparisons and becomes silence). Clamping first and truncating in the
    // conversion gives what truncating first and clamping would.
    scaled = scaled > 32767.0f ? 32767.0f : scaled;
    scaled = scaled < -32768.0f ? -32768.0f : scaled;
    scaled = scaled == scaled ? scaled : 0.0f;
    return static_cast<std::int16_t>(static_cast<std::int32_t>(scaled));
}

inline void AppendPcm16(std::span<const float> samples, std::vector<std::int16_t>& out) {
    const std::size_t at = out.size();
    out.resize(at + samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        out[at + i] = FloatToPcm16(samples[i]);
    }
}

}  // namespace sx
