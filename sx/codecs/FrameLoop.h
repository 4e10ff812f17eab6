#pragma once

// The walk over one channel's consecutive fixed-size frames that the frame-based codecs share.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sx {

// Decodes `count` samples from the frames at the start of `bytes` into out[0], out[stride], ...:
// calls `decodeFrame(frame, samples, out)` for each frame with the number of its samples wanted
// (all of them but in a last, cut frame) and where its first sample goes. Returns false when the
// next frame would run past the end of `bytes`; the frames before it are decoded then.
template <std::size_t kFrameBytes, std::size_t kFrameSamples, typename DecodeFrame>
bool DecodeFrames(std::span<const std::uint8_t> bytes, std::size_t count, std::int16_t* out,
                  std::size_t stride, DecodeFrame decodeFrame) {
    for (std::size_t pos = 0; count > 0; pos += kFrameBytes) {
        // The count comes from the file: every frame must lie inside the channel's bytes.
        if (bytes.size() - pos < kFrameBytes) {
            return false;
        }
        const std::size_t take = std::min(count, kFrameSamples);
        decodeFrame(&bytes[pos], take, out);
        out += take * stride;
        count -= take;
    }
    return true;
}

}  // namespace sx
