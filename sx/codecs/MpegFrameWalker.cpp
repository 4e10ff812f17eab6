/*
 * Walks one block's data area with ParseMpegFrameHeader, adding up the bytes, frames and
 * per-channel samples of the whole frames of the wanted layer and channel count.
 */
#include "sx/codecs/MpegFrameWalker.h"

#include "sx/codecs/MpegFrameHeader.h"

namespace sx {

MpegFrameRun WalkMpegFrames(std::span<const std::uint8_t> area, int layer, int channels) {
    MpegFrameRun run;
    while (run.bytes < area.size() && run.samples < kMaxSamplesPerArea) {
        const std::span<const std::uint8_t> rest = area.subspan(run.bytes);
        const std::optional<MpegFrameHeader> header = ParseMpegFrameHeader(rest);
        // The length comes from the data: the frame must end inside the area.
        if (!header || header->layer != layer || header->frameBytes > rest.size()) {
            break;
        }
        // This is tested after the layer and length tests, so a mismatch is reported only for a
        // frame that would otherwise have been taken.
        if (header->channels != channels) {
            run.channelMismatch = true;
            break;
        }
        run.bytes += header->frameBytes;
        run.frames += 1;
        run.samples += static_cast<std::uint64_t>(header->samplesPerFrame);
    }
    return run;
}

}  // namespace sx
