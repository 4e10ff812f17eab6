// Built without floating-point contraction or fast-math (see sx/CMakeLists.txt): the excitation
// and the interpolation of the reflection coefficients round each product and sum to single
// precision in the order written here, as the reference decoder does.
#include "sx/codecs/MicroTalkDecoder.h"

#include <algorithm>

namespace sx {
namespace {

constexpr int kWideIndexBits = 6;    // reflection indexes 0..3: 0..63
constexpr int kNarrowIndexBits = 5;  // indexes 4..11: 16..47
constexpr std::uint32_t kNarrowIndexBase = 16;
constexpr std::size_t kWideIndexes = 4;
constexpr int kLagBits = 8;
constexpr int kPitchGainBits = 4;
constexpr float kPitchGainSteps = 15.0f;
constexpr int kGainIndexBits = 6;
// The coefficients move a quarter of the way to the frame's targets in each sub-frame.
constexpr float kInterpolationStep = 0.25f;
// Sub-frames whose uncoded half is interpolated, not zero, take half the fixed gain.
constexpr float kInterpolatedGainScale = 0.5f;

std::int16_t ReadS16Be(LsbBitReader& reader) {
    const std::uint32_t high = reader.Read(8);
    const std::uint32_t low = reader.Read(8);
    return static_cast<std::int16_t>((high << 8) | low);
}

}  // namespace

MicroTalkResult MicroTalkDecoder::DecodeBlock(std::span<const std::uint8_t> bits,
                                              std::uint32_t count, std::int16_t* out,
                                              std::size_t stride) {
    LsbBitReader reader(bits);
    MicroTalkFrame frame;
    std::uint32_t done = 0;
    while (done < count) {
        const MicroTalkResult result = DecodeFrame(reader, frame);
        if (result != MicroTalkResult::Ok) {
            return result;
        }
        std::uint32_t take = std::min<std::uint32_t>(kMicroTalkFrameSamples, count - done);
        // At the loop start the rest of the frame is dropped and a fresh bit stream begins with
        // the next frame. take stays at least 1, so the loop always moves on.
        const bool loopStartsHere = loopStart_ > position_ && loopStart_ - position_ <= take;
        if (loopStartsHere) {
            take = static_cast<std::uint32_t>(loopStart_ - position_);
        }
        for (std::uint32_t i = 0; i < take; ++i) {
            out[std::size_t{done + i} * stride] = frame[i];
        }
        done += take;
        position_ += take;
        if (loopStartsHere) {
            Reset();
        }
    }
    return MicroTalkResult::Ok;
}

MicroTalkResult MicroTalkDecoder::DecodeFrame(LsbBitReader& reader, MicroTalkFrame& out) {
    std::uint32_t kind = 0;
    if (pcmFrames_) {
        reader.AlignToByte();
        kind = reader.Read(8);
    }
    if (!parametersRead_) {
        parameters_ = ReadMicroTalkParameters(reader);
        parametersRead_ = true;
    }
    std::array<std::uint32_t, kMicroTalkOrder> indexes{};
    for (std::size_t i = 0; i < kMicroTalkOrder; ++i) {
        indexes[i] = i < kWideIndexes ? reader.Read(kWideIndexBits)
                                      : kNarrowIndexBase + reader.Read(kNarrowIndexBits);
    }
    const bool multipulse = indexes[0] < parameters_.multipulseThreshold;
    MicroTalkCoefficients delta{};
    for (std::size_t i = 0; i < kMicroTalkOrder; ++i) {
        delta[i] = (kMicroTalkReflection[indexes[i]] - rc_[i]) * kInterpolationStep;
    }
    for (std::size_t s = 0; s < kMicroTalkSubframes; ++s) {
        DecodeSubframe(reader, multipulse, s);
    }
    Synthesize(delta, out);
    // The excitation of this frame's last 324 samples is what the next frame's pitch reaches.
    std::copy(excitation_.end() - kMicroTalkExcitationHistory, excitation_.end(),
              excitation_.begin());
    if (pcmFrames_) {
        reader.AlignToByte();
        if (kind == kMicroTalkPcmFrameKind) {
            const MicroTalkResult result = ReadPcmRun(reader, out);
            if (result != MicroTalkResult::Ok) {
                return result;
            }
        }
    }
    return reader.Overran() ? MicroTalkResult::BitsRunOut : MicroTalkResult::Ok;
}

void MicroTalkDecoder::DecodeSubframe(LsbBitReader& reader, bool multipulse, std::size_t subframe) {
    const std::uint32_t lag = reader.Read(kLagBits);
    const float pitchGain = static_cast<float>(reader.Read(kPitchGainBits)) / kPitchGainSteps;
    float fixedGain = parameters_.gains[reader.Read(kGainIndexBits)];
    MicroTalkSubframe e{};
    MicroTalkGrid grid;
    bool interpolate = false;
    if (parameters_.reducedBandwidth) {
        grid.first = reader.Read(1);
        grid.stride = 2;
        interpolate = !reader.ReadBit();  // else the uncoded half stays zero
    }
    if (multipulse) {
        ReadMicroTalkMultipulse(reader, grid, e);
    } else {
        ReadMicroTalkRelp(reader, grid, e);
    }
    if (interpolate) {
        InterpolateMicroTalkExcitation(grid.first, e);
        fixedGain = fixedGain * kInterpolatedGainScale;
    }
    const std::size_t start = subframe * kMicroTalkSubframeSamples;
    for (std::size_t j = 0; j < kMicroTalkSubframeSamples; ++j) {
        const std::size_t t = start + j;
        // A lag above 216 reaches before the buffer for the first samples of a frame; those read
        // its first value.
        const std::size_t back = kMicroTalkPitchBase + t;
        const std::size_t k = back > lag ? back - lag : 0;
        excitation_[kMicroTalkExcitationHistory + t] =
            fixedGain * e[j] + pitchGain * excitation_[k];
    }
}

void MicroTalkDecoder::Synthesize(const MicroTalkCoefficients& delta, MicroTalkFrame& out) {
    float* y = synthesis_.data() + kMicroTalkOrder;
    const float* x = excitation_.data() + kMicroTalkExcitationHistory;
    // The first three 12-sample groups get the coefficients a quarter, a half and three quarters
    // of the way to the frame's targets; the rest of the frame gets the (rounded) targets.
    for (std::size_t s = 0; s < kMicroTalkSubframes; ++s) {
        for (std::size_t i = 0; i < kMicroTalkOrder; ++i) {
            rc_[i] = rc_[i] + delta[i];
        }
        const std::size_t begin = s * kMicroTalkInterpolatedGroupSamples;
        const std::size_t end = s + 1 < kMicroTalkSubframes
                                    ? begin + kMicroTalkInterpolatedGroupSamples
                                    : kMicroTalkFrameSamples;
        MicroTalkSynthesize(MicroTalkPredictor(rc_), x + begin, y + begin, end - begin);
    }
    MicroTalkSamples(y, out.data(), kMicroTalkFrameSamples);
    std::copy(synthesis_.end() - kMicroTalkOrder, synthesis_.end(), synthesis_.begin());
}

MicroTalkResult MicroTalkDecoder::ReadPcmRun(LsbBitReader& reader, MicroTalkFrame& out) {
    const int offset = ReadS16Be(reader);
    const int count = ReadS16Be(reader);
    // Both come from the file and place samples in the frame: the run must stay inside it.
    constexpr int kFrame = static_cast<int>(kMicroTalkFrameSamples);
    if (offset < 0 || offset > kFrame || count < 0 || count > kFrame - offset) {
        return reader.Overran() ? MicroTalkResult::BitsRunOut : MicroTalkResult::PcmRunOutsideFrame;
    }
    // The plain samples replace output only: the filter and excitation keep the decoded values.
    for (int i = 0; i < count; ++i) {
        out[static_cast<std::size_t>(offset + i)] = ReadS16Be(reader);
    }
    return MicroTalkResult::Ok;
}

void MicroTalkDecoder::Reset() {
    parametersRead_ = false;
    parameters_ = MicroTalkParameters{};
    rc_ = {};
    synthesis_ = {};
    excitation_ = {};
}

}  // namespace sx
