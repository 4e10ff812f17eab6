#pragma once

// The MicroTalk-style speech codec (10:1 and 5:1 are one decoder; the bit stream says which):
// one channel's decoder, whose state carries on from frame to frame and from data block to data
// block, and its reset at the loop start.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "sx/codecs/LsbBitReader.h"
#include "sx/codecs/MicroTalkExcitation.h"
#include "sx/codecs/MicroTalkParameters.h"
#include "sx/codecs/MicroTalkSynthesis.h"
#include "sx/codecs/MicroTalkTables.h"

namespace sx {

enum class MicroTalkResult {
    Ok,
    BitsRunOut,          // the bit stream ends inside a frame
    PcmRunOutsideFrame,  // a PCM frame's plain samples would lie outside its 432 samples
};

using MicroTalkFrame = std::array<std::int16_t, kMicroTalkFrameSamples>;

class MicroTalkDecoder {
  public:
    // `pcmFrames`: the revision whose frames each open with a kind byte and may end with plain
    // samples. `loopStart`: the sample at which the encoder began a fresh bit stream (0: none).
    explicit MicroTalkDecoder(bool pcmFrames, std::uint32_t loopStart = 0)
        : pcmFrames_(pcmFrames), loopStart_(loopStart) {}

    // Decodes `count` samples of one data block into out[0], out[stride], ... from `bits`, the
    // channel's area after its flag byte. The block holds whole frames; the samples of its last
    // frame past `count` are dropped, but the state is that after the whole frame. On a failure
    // the output is incomplete and the stream cannot go on.
    MicroTalkResult DecodeBlock(std::span<const std::uint8_t> bits, std::uint32_t count,
                                std::int16_t* out, std::size_t stride);

    // Decodes the frame at the reader's position: in the PCM revision with its kind byte before
    // and its plain samples after it; the parameter header first after a reset.
    MicroTalkResult DecodeFrame(LsbBitReader& reader, MicroTalkFrame& out);

    // Back to the state at the start of a stream; the next frame reads the parameter header.
    void Reset();

  private:
    void DecodeSubframe(LsbBitReader& reader, bool multipulse, std::size_t subframe);
    void Synthesize(const MicroTalkCoefficients& delta, MicroTalkFrame& out);
    MicroTalkResult ReadPcmRun(LsbBitReader& reader, MicroTalkFrame& out);

    bool pcmFrames_;
    std::uint32_t loopStart_;
    // Samples output since the stream's start; the loop start is counted in these.
    std::uint64_t position_ = 0;

    bool parametersRead_ = false;
    MicroTalkParameters parameters_;
    MicroTalkCoefficients rc_{};
    // The last 12 outputs of the previous frame, then this frame's 432.
    std::array<float, kMicroTalkOrder + kMicroTalkFrameSamples> synthesis_{};
    // The previous 324 excitation values, then this frame's 432.
    std::array<float, kMicroTalkExcitationSamples> excitation_{};
};

}  // namespace sx
