#pragma once

// The MicroTalk-style codec's synthesis: reflection coefficients to predictor taps, the
// all-pole filter that turns excitation into speech, and the conversion to 16-bit samples.

#include <array>
#include <cstddef>
#include <cstdint>

#include "sx/codecs/MicroTalkTables.h"

namespace sx {

using MicroTalkCoefficients = std::array<float, kMicroTalkOrder>;

// The predictor taps lpc[0..11] of the lattice with reflection coefficients `rc`.
MicroTalkCoefficients MicroTalkPredictor(const MicroTalkCoefficients& rc);

// y[n] = x[n] + lpc[0] * y[n - 1] + ... + lpc[11] * y[n - 12] for n = 0 .. count - 1, where
// y points kMicroTalkOrder floats into its buffer so that y[-12 .. -1] are the outputs before.
// The sum is taken from x[n] and the oldest output's product to the newest's.
void MicroTalkSynthesize(const MicroTalkCoefficients& lpc, const float* x, float* y,
                         std::size_t count);

// Rounds half away from zero and clamps to 16 bits.
std::int16_t MicroTalkSample(float y);

// MicroTalkSample of y[0 .. count - 1] into out.
void MicroTalkSamples(const float* y, std::int16_t* out, std::size_t count);

}  // namespace sx
