/*
 * Encodes one channel of DSP-ADPCM in frames of up to 14 samples, choosing for each frame the
 * coefficient pair and scale, among 8 × 13 candidates, whose simulated decode lies nearest the
 * input in squared error. Each candidate starts from the encoder's history of the last two decoded
 * samples, and only the chosen frame's history is carried on. Frames must therefore be encoded in
 * order, and the history runs on across blocks given to the same encoder. DspCoefficientsFor
 * builds the table by rotating one fixed list of pairs by channel.
 */
#include "tests/support/sx/DspAdpcmEncoder.h"

#include <cmath>

#include "tests/support/sx/EncoderParts.h"

namespace testsupport {
namespace {

constexpr std::size_t kFrameSamples = 14;
constexpr int kScales = 13;

// One candidate's choices and its simulated decode; error is the sum of squared differences that
// BestOf compares.
struct Frame {
    int pair = 0;
    int scale = 0;
    std::array<int, kFrameSamples> nibbles{};
    std::vector<std::int16_t> output;
    std::int32_t h1 = 0;
    std::int32_t h2 = 0;
    double error = 0;
};

}  // namespace

DspCoefficientTable DspCoefficientsFor(int channel) {
    // Second-order predictors (1.0 = 2048), in an order that changes with the channel, so that
    // a decoder using another channel's table shows.
    constexpr std::array<std::array<std::int16_t, 2>, 8> kPairs{{{0, 0},
                                                                 {2048, 0},
                                                                 {3680, -1664},
                                                                 {3136, -1760},
                                                                 {3904, -1920},
                                                                 {1920, 0},
                                                                 {4000, -1990},
                                                                 {1024, 512}}};
    DspCoefficientTable table{};
    for (int i = 0; i < 8; ++i) {
        // Channel 1 starts its table at pair 3, {3136, -1760}, and wraps round; because 3 and 8
        // share no factor, channels 0 to 7 each start at a different pair.
        const auto& pair = kPairs[(i + 3 * channel) % 8];
        table[2 * i] = pair[0];
        table[2 * i + 1] = pair[1];
    }
    return table;
}

void DspAdpcmEncoder::EncodeBlock(std::span<const std::int16_t> samples,
                                  std::vector<std::uint8_t>& area,
                                  std::vector<std::int16_t>& expected) {
    // A last frame shorter than 14 samples is searched and written on its fewer samples.
    for (std::size_t at = 0; at < samples.size(); at += kFrameSamples) {
        const std::span<const std::int16_t> target =
            samples.subspan(at, std::min(kFrameSamples, samples.size() - at));
        // Candidate n means pair n / 13 and scale n % 13: candidate 30 is pair 2 at scale 4.
        const Frame best = BestOf<Frame>(8 * kScales, [&](int candidate) {
            Frame frame;
            frame.pair = candidate / kScales;
            frame.scale = candidate % kScales;
            const std::int64_t c1 = coefficients_[2 * frame.pair];
            const std::int64_t c2 = coefficients_[2 * frame.pair + 1];
            // Scale 4 gives 2048 << 4 = 32768, a step of 16 in sample units.
            const std::int64_t step = std::int64_t{2048} << frame.scale;
            std::int32_t h1 = h1_;
            std::int32_t h2 = h2_;
            for (std::size_t i = 0; i < target.size(); ++i) {
                // Restated: (n × 2^scale × 2048 + 1024 + c1 h1 + c2 h2) / 2048, rounded down,
                // clamped, and kept clamped as the history.
                const std::int64_t base = 1024 + c1 * h1 + c2 * h2;
                // With zero history the base is 1024; for target 100 at scale 4, (204800 − 1024) /
                // 32768 ≈ 6.22 rounds to nibble 6.
                const int nibble =
                    NearestNibble((target[i] * 2048.0 - double(base)) / double(step));
                // That nibble decodes to FloorDiv(6 × 32768 + 1024, 2048) = 96; this decoded
                // value, not the target, becomes the history.
                const std::int32_t out = Clamp16(FloorDiv(nibble * step + base, 2048));
                frame.nibbles[i] = nibble;
                frame.output.push_back(static_cast<std::int16_t>(out));
                frame.error += std::pow(double(out) - target[i], 2);
                h2 = h1;
                h1 = out;
            }
            frame.h1 = h1;
            frame.h2 = h2;
            return frame;
        });
        // Header byte: pair in the high nibble (0..7), scale in the low one (0..12).
        Put8(area, (best.pair << 4) | best.scale);
        // Sample 2k in the high nibble of byte k, sample 2k + 1 in the low one.
        PutNibbles(area, best.nibbles, false);
        expected.insert(expected.end(), best.output.begin(), best.output.end());
        // Only the winner's history goes on to the next frame.
        h1_ = best.h1;
        h2_ = best.h2;
    }
}

}  // namespace testsupport
