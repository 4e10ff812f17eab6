/*
 * Encodes 16-bit samples into frames of 28 samples, each made of two header bytes and 14 bytes of
 * nibbles, and records in expected the samples a decoder should produce. For each frame it tries
 * every filter and shift and keeps the candidate that BestOf returns. The last two predicted
 * values are carried in h1_ and h2_, so the next frame predicts from where this one ended, even in
 * a later EncodeBlock call. frames_ counts frames across calls and drives both the silent frames
 * and the flag byte.
 */
#include "tests/support/sx/PsAdpcmEncoder.h"

#include <array>
#include <cmath>

#include "tests/support/sx/EncoderParts.h"

namespace testsupport {
namespace {

constexpr std::size_t kFrameSamples = 28;
// Predictor coefficients in 64ths: filter 2 predicts (115 × h1 - 52 × h2) / 64.
constexpr std::array<std::array<int, 2>, 5> kFilters{
    {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}}};
// Loop and end marks, which a decoder ignores.
constexpr std::array<std::uint8_t, 6> kIgnoredFlags{0, 1, 2, 3, 4, 6};
constexpr std::uint8_t kSilentFlag = 7;

struct Frame {
    int filter = 0;
    int shift = 0;
    std::array<int, kFrameSamples> nibbles{};
    std::vector<std::int16_t> output;
    std::int64_t h1 = 0;
    std::int64_t h2 = 0;
    // Sum of squared differences between the clamped output and the target.
    double error = 0;
};

}  // namespace

void PsAdpcmEncoder::EncodeBlock(std::span<const std::int16_t> samples,
                                 std::vector<std::uint8_t>& area,
                                 std::vector<std::int16_t>& expected) {
    for (std::size_t at = 0; at < samples.size(); at += kFrameSamples) {
        const std::span<const std::int16_t> target =
            samples.subspan(at, std::min(kFrameSamples, samples.size() - at));
        // Counted before the test, so with silentFrameEvery_ = 4 the 4th, 8th and later multiples
        // are silent.
        ++frames_;
        if (silentFrameEvery_ > 0 && frames_ % silentFrameEvery_ == 0) {
            Put8(area, 0x3C);  // filter and shift that would decode to sound
            Put8(area, kSilentFlag);
            area.insert(area.end(), 14, 0x77);
            expected.insert(expected.end(), target.size(), 0);
            // History is reset after a silent frame, so the next frame predicts from 0.
            h1_ = h2_ = 0;
            continue;
        }
        // 65 candidates, with filter = candidate / 13 and shift = candidate % 13: candidate 29 is
        // filter 2, shift 3.
        const Frame best = BestOf<Frame>(5 * 13, [&](int candidate) {
            Frame frame;
            frame.filter = candidate / 13;
            frame.shift = candidate % 13;
            const auto [c1, c2] = kFilters[frame.filter];
            std::int64_t h1 = h1_;
            std::int64_t h2 = h2_;
            for (std::size_t i = 0; i < target.size(); ++i) {
                // Restated: n × 2^(12 - shift) plus the predictor divided by 64, rounded down.
                const std::int64_t predicted = FloorDiv(c1 * h1 + c2 * h2, 64);
                // Shift 12 gives a step of 1, shift 0 a step of 4096.
                const double step = std::ldexp(1.0, 12 - frame.shift);
                const int nibble = NearestNibble((target[i] - double(predicted)) / step);
                const std::int64_t value =
                    nibble * (std::int64_t{1} << (12 - frame.shift)) + predicted;
                frame.nibbles[i] = nibble;
                frame.output.push_back(static_cast<std::int16_t>(Clamp16(value)));
                frame.error += std::pow(double(Clamp16(value)) - target[i], 2);
                h2 = h1;
                // History keeps the unclamped value, while the output and the error use the
                // clamped one.
                h1 = value;
            }
            frame.h1 = h1;
            frame.h2 = h2;
            return frame;
        });
        Put8(area, (best.filter << 4) | best.shift);
        // The flag byte cycles through the ignored flags by frame count and is never the silent
        // flag 7.
        Put8(area, kIgnoredFlags[frames_ % kIgnoredFlags.size()]);
        // Sample 2k in the low nibble of byte k, sample 2k + 1 in the high one; the nibbles past
        // a cut frame's samples are left 0.
        PutNibbles(area, best.nibbles, true);
        expected.insert(expected.end(), best.output.begin(), best.output.end());
        h1_ = best.h1;
        h2_ = best.h2;
    }
}

}  // namespace testsupport
