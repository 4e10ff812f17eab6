// Built without floating-point contraction or fast-math (see sx/CMakeLists.txt): the output is
// meant to be bit-identical to the codec's reference decoder, which rounds every product and
// every sum to single precision in the order written here. A fused multiply-add or a
// reassociated sum changes the last bit, and the filter carries such a change on.
#include "sx/codecs/MicroTalkSynthesis.h"

#include <cmath>

namespace sx {

MicroTalkCoefficients MicroTalkPredictor(const MicroTalkCoefficients& rc) {
    constexpr std::size_t kLast = kMicroTalkOrder - 1;
    // t2 runs the lattice backwards one step per tap; t1 keeps its impulse response, from which
    // the taps are solved one after another.
    MicroTalkCoefficients t1{};
    MicroTalkCoefficients t2{};
    MicroTalkCoefficients lpc{};
    t2[0] = 1.0f;
    for (std::size_t i = 0; i < kLast; ++i) {
        t2[i + 1] = rc[i];
    }
    for (std::size_t i = 0; i < kMicroTalkOrder; ++i) {
        float x = -(rc[kLast] * t2[kLast]);
        for (std::size_t j = kLast; j-- > 0;) {
            x = x - rc[j] * t2[j];
            t2[j + 1] = x * rc[j] + t2[j];
        }
        t2[0] = x;
        t1[i] = x;
        for (std::size_t j = 0; j < i; ++j) {
            x = x - t1[i - 1 - j] * lpc[j];
        }
        lpc[i] = x;
    }
    return lpc;
}

void MicroTalkSynthesize(const MicroTalkCoefficients& lpc, const float* x, float* y,
                         std::size_t count) {
    const auto samples = static_cast<std::ptrdiff_t>(count);
    for (std::ptrdiff_t n = 0; n < samples; ++n) {
        float sum = x[n];
        for (std::size_t k = 0; k < kMicroTalkOrder; ++k) {
            sum = sum + lpc[k] * y[n - 1 - static_cast<std::ptrdiff_t>(k)];
        }
        y[n] = sum;
    }
}

std::int16_t MicroTalkSample(float y) {
    const float rounded = y >= 0.0f ? y + 0.5f : y - 0.5f;
    // Converting a float outside the int range is undefined, so the clamp comes first; an
    // unstable filter can even give NaN, which becomes silence.
    if (std::isnan(rounded)) {
        return 0;
    }
    if (rounded >= 32767.0f) {
        return 32767;
    }
    if (rounded <= -32768.0f) {
        return -32768;
    }
    return static_cast<std::int16_t>(static_cast<std::int32_t>(rounded));
}

}  // namespace sx
