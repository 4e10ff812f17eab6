#pragma once

// The coded excitation of one 108-sample sub-frame of the MicroTalk-style codec: the two ways of
// coding its values (RELP and multipulse), and the interpolation that fills the uncoded half in
// reduced-bandwidth frames.

#include <array>
#include <cstddef>

#include "sx/codecs/LsbBitReader.h"
#include "sx/codecs/MicroTalkTables.h"

namespace sx {

using MicroTalkSubframe = std::array<float, kMicroTalkSubframeSamples>;

// Where a sub-frame's coded values go: e[first], e[first + stride], ... below 108. Full
// bandwidth codes all 108 (first 0, stride 1); reduced bandwidth codes 54 (first 0 or 1, stride 2).
struct MicroTalkGrid {
    std::size_t first = 0;
    std::size_t stride = 1;
};

// RELP values: each 0 or +-2. Positions off the grid are left as they are.
void ReadMicroTalkRelp(LsbBitReader& reader, MicroTalkGrid grid, MicroTalkSubframe& e);

// Multipulse values: a prefix code with two models (small and large pulses), an escape for
// pulses above 6 and runs of zeros. Positions off the grid are left as they are.
void ReadMicroTalkMultipulse(LsbBitReader& reader, MicroTalkGrid grid, MicroTalkSubframe& e);

// Fills the positions off a stride-2 grid from the coded values around them (taken as zero
// outside the sub-frame).
void InterpolateMicroTalkExcitation(std::size_t codedFirst, MicroTalkSubframe& e);

}  // namespace sx
