#pragma once

// The test encoder of DSP-ADPCM: 8-byte frames of 14 samples, coefficient pair and scale
// searched per frame, from eight coefficient pairs that differ from channel to channel.

#include <array>

#include "tests/support/sx/ChannelEncoder.h"

namespace testsupport {

// Eight coefficient pairs, 11 fraction bits, as a coefficient tag holds them.
using DspCoefficientTable = std::array<std::int16_t, 16>;

// The table that the stream builder gives channel `channel`.
DspCoefficientTable DspCoefficientsFor(int channel);

class DspAdpcmEncoder final : public ChannelEncoder {
  public:
    explicit DspAdpcmEncoder(const DspCoefficientTable& coefficients)
        : coefficients_(coefficients) {}

    void EncodeBlock(std::span<const std::int16_t> samples, std::vector<std::uint8_t>& area,
                     std::vector<std::int16_t>& expected) override;

  private:
    DspCoefficientTable coefficients_;
    std::int32_t h1_ = 0;
    std::int32_t h2_ = 0;
};

}  // namespace testsupport
