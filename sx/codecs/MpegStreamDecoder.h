#pragma once

// Decodes a plain MPEG Layer II or III stream (1 or 2 channels) block by block: each block's
// frames are found from its data start and fed to one library decoder for the whole stream,
// whose state carries across blocks; the start delay is dropped from the front.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "sx/codecs/MpegDecoder.h"

namespace sx {

// Decoded samples dropped from the front: the Layer II delay of 2 × 240 + 1; none for Layer III.
constexpr std::uint32_t kLayer2DelaySamples = 481;
constexpr std::uint32_t kLayer3DelaySamples = 0;

enum class MpegOutcome {
    Ok,
    // The library could not be set up.
    LibraryUnavailable,
    // A block has no MPEG frame at its data start.
    NoFrames,
    // A frame's channel count is not the stream's.
    ChannelMismatch,
    // Frames that the library did not decode.
    DecoderFailed,
    // L3-custom: a damaged or misplaced granule or PCM-only frame.
    CorruptFrame,
};

class MpegStreamDecoder {
  public:
    MpegStreamDecoder(int layer, int channels);

    // False when the library could not be set up.
    bool Ready() const { return !decoder_.Failed(); }

    // Decodes the frames at the start of one block's data area. On MpegOutcome::Ok the samples
    // the decoder released, less the start delay, are appended to `out` (interleaved); on any
    // other outcome nothing is appended and the stream should stop.
    MpegOutcome DecodeArea(std::span<const std::uint8_t> area, std::vector<std::int16_t>& out);

  private:
    int layer_;
    int channels_;
    std::uint64_t delayLeft_;
    MpegDecoder decoder_;
};

// Decodes what the decoder has ready and hands each frame's samples to `frame` (valid during the
// call only); false when the library failed or the frames' channel count is not `channels`
// (frames of another count are not handed on). On false the caller drops what `frame` was given.
bool ReadFrames(MpegDecoder& decoder, int channels,
                const std::function<void(std::span<const float>)>& frame);

// Drops up to `delayLeft` samples (per channel) from the front of `floats`, lowering it by what
// was dropped, and appends the rest converted to 16 bits.
void AppendAfterDelay(std::span<const float> floats, int channels, std::uint64_t& delayLeft,
                      std::vector<std::int16_t>& out);

}  // namespace sx
