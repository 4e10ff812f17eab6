#pragma once

// The conversion of the MPEG decoder's float samples to 16 bits: multiply by 32767, truncate
// toward zero, clamp. Not the library's own 16-bit output, which scales and rounds otherwise.

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace sx {

inline std::int16_t FloatToPcm16(float sample) {
    const float scaled = std::trunc(sample * 32767.0f);
    // Clamped in float, before the conversion, which is undefined for values out of range.
    if (scaled >= 32767.0f) {
        return 32767;
    }
    if (scaled <= -32768.0f) {
        return -32768;
    }
    if (std::isnan(scaled)) {
        return 0;
    }
    return static_cast<std::int16_t>(scaled);
}

inline void AppendPcm16(std::span<const float> samples, std::vector<std::int16_t>& out) {
    const std::size_t at = out.size();
    out.resize(at + samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        out[at + i] = FloatToPcm16(samples[i]);
    }
}

}  // namespace sx
