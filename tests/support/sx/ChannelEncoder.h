#pragma once

// A test encoder of one channel of a codec that codes each channel on its own: it turns the
// channel's samples of one block into the bytes of the channel's area, and appends the samples
// that a correct decoder outputs from them (its own simulation of the decoder, restated apart
// from the converter's code). Quality does not matter, validity does: each frame's parameters
// are searched, and the simulation is exact.

#include <cstdint>
#include <span>
#include <vector>

namespace testsupport {

class ChannelEncoder {
  public:
    virtual ~ChannelEncoder() = default;
    virtual void EncodeBlock(std::span<const std::int16_t> samples, std::vector<std::uint8_t>& area,
                             std::vector<std::int16_t>& expected) = 0;
};

}  // namespace testsupport
