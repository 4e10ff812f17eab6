#pragma once

// Finds the MPEG audio frames that one data block carries: whole frames one after another from
// the block's data start, followed by padding.

#include <cstddef>
#include <cstdint>
#include <span>

namespace sx {

// No block holds more than 0xFFFF samples; with room for a start delay and a frame of decoder
// lag, a block's frames beyond this many samples are never needed and are left unread, which
// also bounds the memory that one block can make the decoder use.
constexpr std::uint64_t kMaxSamplesPerArea = 0xFFFF + 4096;

struct MpegFrameRun {
    // The frames found: the first `bytes` bytes of the area, `frames` frames in all.
    std::size_t bytes = 0;
    std::size_t frames = 0;
    // Samples per channel that those frames decode to.
    std::uint64_t samples = 0;
    // The walk stopped at a frame that is whole and valid but has another channel count.
    bool channelMismatch = false;
};

// Walks `area` frame by frame. A frame is taken while its header is valid, is of `layer`, and
// the whole frame lies inside the area; the first that is not ends the walk (the rest of the
// area is padding). A frame whose channel count is not `channels` ends it too, and says so.
// The walk also ends once the frames hold kMaxSamplesPerArea samples.
MpegFrameRun WalkMpegFrames(std::span<const std::uint8_t> area, int layer, int channels);

}  // namespace sx
