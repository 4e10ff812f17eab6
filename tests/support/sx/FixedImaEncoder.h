#pragma once

// The test encoder of fixed-frame IMA: 36-byte frames of 64 samples, each starting from its
// own stored sample and step index.

#include "tests/support/sx/ChannelEncoder.h"
#include "tests/support/sx/EncoderParts.h"

namespace testsupport {

class FixedImaEncoder final : public ChannelEncoder {
  public:
    void EncodeBlock(std::span<const std::int16_t> samples, std::vector<std::uint8_t>& area,
                     std::vector<std::int16_t>& expected) override;

  private:
    int frames_ = 0;
};

}  // namespace testsupport
