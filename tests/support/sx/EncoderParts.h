#pragma once

// Pieces that the test encoders share: writing fields in either byte order, the decoders'
// arithmetic restated apart from the converter's code, and the search that picks each frame's
// parameters.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

inline void Put8(Bytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
}

inline void Put16(Bytes& out, unsigned v, bool bigEndian) {
    if (bigEndian) {
        Put8(out, v >> 8), Put8(out, v);
    } else {
        Put8(out, v), Put8(out, v >> 8);
    }
}

inline void Put32(Bytes& out, std::uint32_t v, bool bigEndian) {
    if (bigEndian) {
        Put16(out, v >> 16, true), Put16(out, v & 0xFFFF, true);
    } else {
        Put16(out, v & 0xFFFF, false), Put16(out, v >> 16, false);
    }
}

// Packs nibbles (values -8..7, or their 4-bit patterns) two to a byte: of each pair the earlier
// goes in the high half, or in the low half when `lowFirst`.
inline void PutNibbles(Bytes& out, std::span<const int> nibbles, bool lowFirst) {
    for (std::size_t i = 0; i + 1 < nibbles.size(); i += 2) {
        const int first = nibbles[i] & 0xF;
        const int second = nibbles[i + 1] & 0xF;
        Put8(out, lowFirst ? first | (second << 4) : (first << 4) | second);
    }
}

inline std::int32_t Clamp16(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

// Division rounding towards minus infinity, written out rather than as a shift.
inline std::int64_t FloorDiv(std::int64_t v, std::int64_t divisor) {
    return v >= 0 ? v / divisor : -((-v + divisor - 1) / divisor);
}

// A value rounded to the nearest step count, kept inside the 4-bit range of a nibble.
inline int NearestNibble(double value) {
    return std::clamp(static_cast<int>(value < 0 ? value - 0.5 : value + 0.5), -8, 7);
}

// Tries `encode(0)` ... `encode(count - 1)` and keeps the frame with the smallest `error`.
template <typename Frame, typename Encode>
Frame BestOf(int count, Encode encode) {
    Frame best;
    best.error = std::numeric_limits<double>::infinity();
    for (int i = 0; i < count; ++i) {
        Frame frame = encode(i);
        if (frame.error < best.error) {
            best = std::move(frame);
        }
    }
    return best;
}

// The running state of an IMA encoder, which moves as the decoder's does.
struct ImaEncoderState {
    std::int32_t predictor = 0;
    int index = 0;
};

// The nibble that brings the predictor nearest to `sample`; moves the state on.
int ImaEncodeNibble(std::int32_t sample, ImaEncoderState& state);

}  // namespace testsupport
