#include "tests/support/sx/VadpcmEncoder.h"

#include <cmath>

#include "tests/support/sx/EncoderParts.h"

namespace testsupport {
namespace {

constexpr std::size_t kFrameSamples = 16;
constexpr std::size_t kVectorSamples = 8;
constexpr int kScales = 13;
// Written where a frame's nibbles follow its last output sample: they must change nothing.
constexpr int kUnusedNibble = -7;

struct Frame {
    int predictor = 0;
    int scale = 0;
    std::array<int, kFrameSamples> nibbles{};
    std::vector<std::int16_t> output;
    std::int32_t h1 = 0;
    std::int32_t h2 = 0;
    double error = 0;
};

}  // namespace

VadpcmCodebook VadpcmCodebookFor(int channel) {
    // Predictors x[n] = a1 x[n-1] + a2 x[n-2]: the codebook holds, for each sample of a vector,
    // the weight of the two samples before the vector (book[p][0] the older, book[p][1] the
    // newer) and, through book[p][1], of the vector's earlier codes.
    const std::vector<std::array<double, 2>> predictors{
        {0.0, 0.0}, {1.0, 0.0}, {1.8, -0.82}, {1.5 - 0.1 * channel, -0.6}};
    VadpcmCodebook book(predictors.size());
    for (std::size_t p = 0; p < predictors.size(); ++p) {
        const auto [a1, a2] = predictors[p];
        std::array<double, kVectorSamples + 1> impulse{1.0, a1};
        for (std::size_t n = 2; n < impulse.size(); ++n) {
            impulse[n] = a1 * impulse[n - 1] + a2 * impulse[n - 2];
        }
        for (std::size_t k = 0; k < kVectorSamples; ++k) {
            book[p][0][k] = static_cast<std::int32_t>(std::lround(2048 * a2 * impulse[k]));
            book[p][1][k] = static_cast<std::int32_t>(std::lround(2048 * impulse[k + 1]));
        }
    }
    return book;
}

std::vector<std::uint8_t> VadpcmCodebookBlob(const VadpcmCodebook& book) {
    Bytes blob;
    Put32(blob, 2, true);
    Put32(blob, static_cast<std::uint32_t>(book.size()), true);
    for (const auto& vectors : book) {
        for (const auto& weights : vectors) {
            for (const std::int32_t weight : weights) {
                Put16(blob, static_cast<std::uint16_t>(weight), true);
            }
        }
    }
    return blob;
}

void VadpcmEncoder::EncodeBlock(std::span<const std::int16_t> samples,
                                std::vector<std::uint8_t>& area,
                                std::vector<std::int16_t>& expected) {
    for (std::size_t at = 0; at < samples.size(); at += kFrameSamples) {
        const std::span<const std::int16_t> target =
            samples.subspan(at, std::min(kFrameSamples, samples.size() - at));
        const int predictors = static_cast<int>(book_.size());
        const Frame best = BestOf<Frame>(predictors * kScales, [&](int candidate) {
            Frame frame;
            frame.predictor = candidate / kScales;
            frame.scale = candidate % kScales;
            frame.nibbles.fill(kUnusedNibble);
            const auto& weights = book_[frame.predictor];
            std::int32_t h1 = h1_;
            std::int32_t h2 = h2_;
            std::array<std::int64_t, kFrameSamples> codes{};
            for (std::size_t i = 0; i < target.size(); ++i) {
                const std::size_t k = i % kVectorSamples;
                const std::size_t vector = i - k;
                if (k == 0 && i > 0) {
                    h2 = frame.output[i - 2];
                    h1 = frame.output[i - 1];
                }
                // Restated: the vector's two earlier samples and its earlier codes, weighed by
                // the codebook, plus the code × 2048, divided by 2048 rounded down.
                std::int64_t sum =
                    std::int64_t{weights[0][k]} * h2 + std::int64_t{weights[1][k]} * h1;
                for (std::size_t m = 0; m < k; ++m) {
                    sum += codes[vector + m] * weights[1][k - 1 - m];
                }
                const std::int64_t step = std::int64_t{2048} << frame.scale;
                const int nibble = NearestNibble((target[i] * 2048.0 - double(sum)) / double(step));
                codes[i] = nibble * (std::int64_t{1} << frame.scale);
                const std::int32_t out = Clamp16(FloorDiv(codes[i] * 2048 + sum, 2048));
                frame.nibbles[i] = nibble;
                frame.output.push_back(static_cast<std::int16_t>(out));
                frame.error += std::pow(double(out) - target[i], 2);
            }
            // The history is the last two samples output, also after a cut frame.
            const std::size_t n = frame.output.size();
            frame.h2 = n >= 2 ? frame.output[n - 2] : h1_;
            frame.h1 = frame.output[n - 1];
            return frame;
        });
        Put8(area, (best.scale << 4) | best.predictor);
        // Sample 2k in the high nibble of byte k, sample 2k + 1 in the low one.
        PutNibbles(area, best.nibbles, false);
        expected.insert(expected.end(), best.output.begin(), best.output.end());
        h1_ = best.h1;
        h2_ = best.h2;
    }
}

}  // namespace testsupport
