#pragma once

// The conversion of the MPEG decoder's float samples to 16 bits: multiply by 32767, truncate
// toward zero, clamp. Not the library's own 16-bit output, which scales and rounds otherwise.

#include <cstdint>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    const float* from = samples.data();
    std::int16_t* to = out.data() + at;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Every MPEG sample passes here, and the compiler's own vector form of the loop below is
    // slow: without a pack instruction that it may use (its narrowing to 16 bits must wrap, not
    // saturate) it narrows by shuffles, at a quarter of the speed of this. Eight samples at a
    // time, exactly as FloatToPcm16: scale, clamp (minps gives the bound for NaN, so NaN is
    // masked to 0 after), truncate toward zero, and pack, which saturates values already in range.
    const __m128 scale = _mm_set1_ps(32767.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    const __m128 low = _mm_set1_ps(-32768.0f);
    const auto convert = [&](const float* four) {
        const __m128 scaled = _mm_mul_ps(_mm_loadu_ps(four), scale);
        const __m128 clamped = _mm_max_ps(_mm_min_ps(scaled, high), low);
        return _mm_cvttps_epi32(_mm_and_ps(clamped, _mm_cmpord_ps(scaled, scaled)));
    };
    for (; samples.size() - i >= 8; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_packs_epi32(convert(from + i), convert(from + i + 4)));
    }
#endif
    for (; i < samples.size(); ++i) {
        to[i] = FloatToPcm16(from[i]);
    }
}

}  // namespace sx
