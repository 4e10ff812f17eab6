#pragma once

// Turns the granule frames of one L3-custom stream back into standard MPEG Layer III frames
// that any decoder takes: free format, no bit reservoir, two granules per MPEG-1 frame and one
// per MPEG-2 or 2.5 frame. PCM-only frames met on the way come out with the raw decoder
// position their samples replace.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sx/codecs/L3CustomFrame.h"

namespace sx {

struct L3PcmPlacement {
    // Where the first sample goes, per channel, in the decoder's output before any start delay
    // is removed; negative positions lie before the output and are dropped.
    std::int64_t rawPosition = 0;
    std::vector<std::int16_t> samples;  // interleaved, as many channels as the stream
};

class L3Repacker {
  public:
    enum class Outcome {
        Ok,
        // A frame is damaged, out of order, or changes the stream's version or sample rate.
        Corrupt,
        // A granule has another channel count than the stream.
        ChannelMismatch,
        // The area holds no frame at all, only zeros or padding, though its block claims
        // samples.
        NoFrames,
    };

    // `channels`: the channel count every granule of this stream must have (1 or 2).
    explicit L3Repacker(int channels);

    // Re-packs the frames in one block's area of the stream: appends finished standard frames
    // to `frames` and the PCM-only frames that can be placed to `pcm`. A granule 0 may wait for
    // its granule 1 in the next area. On a problem the frames before it are kept. Frames after
    // the first kMaxSamplesPerArea samples of the area are left unread. An area without a single
    // granule or PCM-only frame is NoFrames.
    Outcome RepackArea(std::span<const std::uint8_t> area, std::vector<std::uint8_t>& frames,
                       std::vector<L3PcmPlacement>& pcm);

    // The stream ended: PCM-only frames read after the last finished frame are placed against
    // that frame.
    void Finish(std::vector<L3PcmPlacement>& pcm);

    std::uint64_t FramesBuilt() const { return framesBuilt_; }
    // The lowest raw position that a PCM-only frame still to come can reach.
    std::int64_t LowestFuturePcmPosition() const;

  private:
    struct WaitingPcm {
        std::uint16_t offset;
        std::vector<std::int16_t> samples;
    };

    Outcome TakeGranule(const L3Frame& frame, std::vector<std::uint8_t>& frames,
                        std::vector<L3PcmPlacement>& pcm);
    void Place(std::uint16_t offset, std::vector<std::int16_t> samples, std::uint64_t frame,
               std::vector<L3PcmPlacement>& pcm) const;
    void WriteFrame(std::span<const std::uint8_t> first, const L3Granule& g0,
                    std::span<const std::uint8_t> second, const L3Granule* g1,
                    std::vector<std::uint8_t>& frames);

    int channels_;
    int versionId_ = -1;
    int rateIndex_ = -1;
    int samplesPerFrame_ = 0;
    std::size_t frameBytes_ = 0;
    // An MPEG-1 granule 0 waiting for its granule 1 (its bytes are copied: the area they came
    // from may be gone when the partner arrives).
    bool waiting_ = false;
    std::vector<std::uint8_t> waitingBytes_;
    L3Granule waitingGranule_;
    // PCM-only frames read between two finished frames: they belong to the next frame, or to
    // the last one if none follows.
    std::vector<WaitingPcm> unplaced_;
    std::uint64_t framesBuilt_ = 0;
};

// The size of every rebuilt frame of a stream: the free-format size of 640 kbit/s (MPEG-1) or
// 320 kbit/s (MPEG-2 and 2.5), or the largest frame that the granules' lengths allow where that
// is larger.
std::size_t RebuiltFrameBytes(int versionId, int sampleRate);

}  // namespace sx
