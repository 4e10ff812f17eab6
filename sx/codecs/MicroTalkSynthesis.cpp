// Built without floating-point contraction or fast-math (see sx/codecs/CMakeLists.txt): every
// product and every sum is rounded to single precision in the order written here, so that the
// output is the same on every build. A fused multiply-add or a reassociated sum changes the last
// bit, and the filter carries such a change on. The synthesis sum runs oldest output first, which
// the reference decoder does not: its samples may differ from ours by 1.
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
    // The last twelve outputs, newest first, kept in variables (registers, as the loops below are
    // unrolled whole): read back from y, each would wait for its own store to be forwarded.
    std::array<float, kMicroTalkOrder> last;
    for (std::size_t k = 0; k < kMicroTalkOrder; ++k) {
        last[k] = y[-1 - static_cast<std::ptrdiff_t>(k)];
    }
    for (std::size_t n = 0; n < count; ++n) {
        // The oldest output first and the newest last: the sum of the older products is ready
        // while the newest output is still being computed, so each sample waits for the one
        // before it through one multiplication and one addition. Newest first, it waited through
        // all twelve additions, which made this filter half of the codec's time. The order of a
        // float sum changes its rounding: this order is the codec's own.
        float sum = x[n];
#pragma GCC unroll 12
        for (std::size_t k = kMicroTalkOrder; k-- > 0;) {
            sum = sum + lpc[k] * last[k];
        }
#pragma GCC unroll 12
        for (std::size_t k = kMicroTalkOrder - 1; k > 0; --k) {
            last[k] = last[k - 1];
        }
        last[0] = sum;
        y[n] = sum;
    }
}

std::int16_t MicroTalkSample(float y) {
    // Adding half with the sign of y is y + 0.5 or y - 0.5 exactly (NaN stays NaN and becomes
    // silence below, -0 becomes -0.5 and then 0 as +0 does), without a branch on the sign, which
    // the processor could not predict.
    const float rounded = y + std::copysign(0.5f, y);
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

void MicroTalkSamples(const float* y, std::int16_t* out, std::size_t count) {
    for (std::size_t n = 0; n < count; ++n) {
        out[n] = MicroTalkSample(y[n]);
    }
}

}  // namespace sx
