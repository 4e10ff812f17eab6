#pragma once

// The parameter header that opens a MicroTalk-style bit stream (again after every reset): the
// excitation bandwidth, the threshold that picks multipulse frames, and the fixed-gain table.

#include <array>
#include <cstdint>

#include "sx/codecs/LsbBitReader.h"
#include "sx/codecs/MicroTalkTables.h"

namespace sx {

struct MicroTalkParameters {
    // Only every second excitation value is coded; the others are zero or interpolated.
    bool reducedBandwidth = false;
    // Frames whose first reflection index lies below this are multipulse frames.
    std::uint32_t multipulseThreshold = 0;
    std::array<float, kMicroTalkGains> gains{};
};

// The gain table of a gain base (0..15) and a gain step (0..63), in single precision.
std::array<float, kMicroTalkGains> MakeMicroTalkGains(std::uint32_t gainBase,
                                                      std::uint32_t gainStep);

// Reads the 15 bits of the parameter header.
MicroTalkParameters ReadMicroTalkParameters(LsbBitReader& reader);

}  // namespace sx
