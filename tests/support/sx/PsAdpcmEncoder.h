#pragma once

// The test encoder of PS-ADPCM: 16-byte frames of 28 samples, filter and shift searched per
// frame, the flag byte set to the marks a decoder must ignore and, if asked, to silence.

#include "tests/support/sx/ChannelEncoder.h"

namespace testsupport {

class PsAdpcmEncoder final : public ChannelEncoder {
  public:
    // Every `silentFrameEvery`-th frame (0: none) is marked silent by its flag byte.
    explicit PsAdpcmEncoder(int silentFrameEvery = 0) : silentFrameEvery_(silentFrameEvery) {}

    void EncodeBlock(std::span<const std::int16_t> samples, std::vector<std::uint8_t>& area,
                     std::vector<std::int16_t>& expected) override;

  private:
    int silentFrameEvery_;
    int frames_ = 0;
    // The history before clamping, as the decoder keeps it.
    std::int64_t h1_ = 0;
    std::int64_t h2_ = 0;
};

}  // namespace testsupport
