#pragma once

// The test encoder of VADPCM: 9-byte frames of 16 samples, predictor and scale searched per
// frame, with a codebook of second-order predictors that differs from channel to channel.

#include <array>

#include "tests/support/sx/ChannelEncoder.h"

namespace testsupport {

// book[p][0][k] and book[p][1][k] of a codebook, 11 fraction bits.
using VadpcmCodebook = std::vector<std::array<std::array<std::int32_t, 8>, 2>>;

// The codebook that the stream builder gives channel `channel`.
VadpcmCodebook VadpcmCodebookFor(int channel);

// The codebook as its coefficient tag holds it: u32be order 2, u32be predictors, then the
// coefficients as s16be.
std::vector<std::uint8_t> VadpcmCodebookBlob(const VadpcmCodebook& book);

class VadpcmEncoder final : public ChannelEncoder {
  public:
    explicit VadpcmEncoder(VadpcmCodebook book) : book_(std::move(book)) {}

    void EncodeBlock(std::span<const std::int16_t> samples, std::vector<std::uint8_t>& area,
                     std::vector<std::int16_t>& expected) override;

  private:
    VadpcmCodebook book_;
    std::int32_t h1_ = 0;
    std::int32_t h2_ = 0;
};

}  // namespace testsupport
