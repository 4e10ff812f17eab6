#pragma once

// Sizes and constants of the MicroTalk-style speech codec. The floats are the codec's stored
// single-precision constants: each literal below rounds to exactly the stored value.

#include <array>
#include <cstddef>

namespace sx {

constexpr std::size_t kMicroTalkFrameSamples = 432;
constexpr std::size_t kMicroTalkSubframes = 4;
constexpr std::size_t kMicroTalkSubframeSamples = 108;
constexpr std::size_t kMicroTalkOrder = 12;  // reflection coefficients, predictor taps
constexpr std::size_t kMicroTalkGains = 64;

// Samples at the start of a frame whose predictor is interpolated group by group; from here on
// the frame's last predictor holds.
constexpr std::size_t kMicroTalkInterpolatedGroupSamples = 12;

// The excitation buffer: the 324 previous samples that the pitch lag reaches back into, then
// the frame's own 432.
constexpr std::size_t kMicroTalkExcitationHistory = 324;
constexpr std::size_t kMicroTalkExcitationSamples =
    kMicroTalkExcitationHistory + kMicroTalkFrameSamples;
// The pitch source of frame sample t is E[kMicroTalkPitchBase + t - lag].
constexpr std::size_t kMicroTalkPitchBase = 216;

// Reflection coefficient of each 6-bit index; 0 and 32 are both zero, and the table is
// antisymmetric about 32 (RC[64 - i] = -RC[i]).
constexpr std::array<float, 64> kMicroTalkReflection{
    0.000000f,  -0.996776f, -0.990327f, -0.983879f, -0.977431f, -0.970982f, -0.964534f, -0.958085f,
    -0.951637f, -0.930754f, -0.904960f, -0.879167f, -0.853373f, -0.827579f, -0.801786f, -0.775992f,
    -0.750198f, -0.724405f, -0.698611f, -0.670635f, -0.619048f, -0.567460f, -0.515873f, -0.464286f,
    -0.412698f, -0.361111f, -0.309524f, -0.257937f, -0.206349f, -0.154762f, -0.103175f, -0.051587f,
    0.000000f,  0.051587f,  0.103175f,  0.154762f,  0.206349f,  0.257937f,  0.309524f,  0.361111f,
    0.412698f,  0.464286f,  0.515873f,  0.567460f,  0.619048f,  0.670635f,  0.698611f,  0.724405f,
    0.750198f,  0.775992f,  0.801786f,  0.827579f,  0.853373f,  0.879167f,  0.904960f,  0.930754f,
    0.951637f,  0.958085f,  0.964534f,  0.970982f,  0.977431f,  0.983879f,  0.990327f,  0.996776f,
};

// Weights of the neighbours at distance 5, 3 and 1 when reduced-bandwidth excitation is
// interpolated.
constexpr float kMicroTalkInterpolation5 = 0.01803268f;
constexpr float kMicroTalkInterpolation3 = 0.11459156f;
constexpr float kMicroTalkInterpolation1 = 0.59738597f;

// The kind byte before a frame of the PCM revision that marks a run of plain samples after it.
constexpr unsigned kMicroTalkPcmFrameKind = 0xEE;

}  // namespace sx
