#pragma once

// Decodes one L3-custom stream (1 or 2 channels; a stream of a 3- to 6-channel sound is mono)
// block by block: its granule frames are re-packed into standard frames for one library
// decoder, PCM-only frames replace decoded samples where they belong, and the start delay is
// dropped from the front.

#include <cstdint>
#include <span>
#include <vector>

#include "sx/codecs/L3Repacker.h"
#include "sx/codecs/MpegDecoder.h"
#include "sx/codecs/MpegStreamDecoder.h"

namespace sx {

// Decoded samples dropped from the front: the decoder's own delay of 529 plus one granule.
constexpr std::uint32_t kL3CustomDelaySamples = 1105;

class L3CustomStreamDecoder {
  public:
    explicit L3CustomStreamDecoder(int channels);

    // False when the library could not be set up.
    bool Ready() const { return !decoder_.Failed(); }

    // Decodes the frames of one block's area of this stream and appends to `out` the samples
    // that no later PCM-only frame can change any more (interleaved, start delay dropped). On
    // any outcome but Ok nothing of this block is kept and the stream should stop.
    MpegOutcome DecodeArea(std::span<const std::uint8_t> area, std::vector<std::int16_t>& out);

    // The stream ended (or stopped at a problem): appends every sample still held back.
    void Finish(std::vector<std::int16_t>& out);

  private:
    struct Placement {
        L3PcmPlacement pcm;
        std::size_t applied = 0;  // samples per channel written so far, from the front
    };

    void Commit(std::vector<L3PcmPlacement>& placements);
    void ApplyPlacements();
    void Release(std::int64_t upTo, std::vector<std::int16_t>& out);
    // Frames held from heldFrom_ on.
    std::int64_t HeldEnd() const;

    int channels_;
    L3Repacker repacker_;
    MpegDecoder decoder_;
    bool stopped_ = false;
    // Decoded samples from raw position heldFrom_ on, interleaved, not yet handed out because a
    // PCM-only frame still to come may replace them: held_[heldStart_] on. What was handed out
    // is dropped from the front of held_ once it is as long as what is held, so that each
    // sample is moved there at most about once.
    std::vector<std::int16_t> held_;
    std::size_t heldStart_ = 0;
    std::int64_t heldFrom_ = 0;
    std::vector<Placement> placements_;
    std::vector<std::uint8_t> frames_;
    std::vector<L3PcmPlacement> newPlacements_;
};

}  // namespace sx
