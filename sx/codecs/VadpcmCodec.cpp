#include "sx/codecs/VadpcmCodec.h"

#include <algorithm>

#include "sx/ByteOrder.h"
#include "sx/codecs/CodecFactories.h"

namespace sx {
namespace {

constexpr std::size_t kBookHeaderBytes = 8;
constexpr std::size_t kCoefficientsPerPredictor = 2 * kVadpcmVectorSamples;
// A predictor index above the codebook's eight reads as the last one.
constexpr int kMaxPredictor = kVadpcmMaxPredictors - 1;
constexpr int kFractionBits = 11;

// The inputs of a vector's prediction: the two samples before it (older first), then its eight
// codes.
constexpr std::size_t kInputs = 2 + kVadpcmVectorSamples;

// A codebook laid out for decoding: weights[p][k][j] multiplies input j in sample k of a vector
// under predictor p. Sample k weighs the older and newer sample before the vector by book[p][0][k]
// and book[p][1][k], and the vector's earlier code m by book[p][1][k - 1 - m]; its own code counts
// 2^11 (a shift, not a weight) and later codes not at all. Each sample of a vector is then one sum
// of products over inputs that are all known when the vector starts, so that the processor works
// on the eight side by side, where the codebook's own form has each sample wait for the sum before
// it. The weights are kept in 64 bits, the width of the sums.
using VadpcmWeights =
    std::array<std::array<std::array<std::int64_t, kInputs>, kVadpcmVectorSamples>,
               kVadpcmMaxPredictors>;

VadpcmWeights WeightsOf(const VadpcmBook& book) {
    VadpcmWeights weights{};
    for (std::size_t p = 0; p < kVadpcmMaxPredictors; ++p) {
        for (std::size_t k = 0; k < kVadpcmVectorSamples; ++k) {
            auto& row = weights[p][k];
            row[0] = book[p][0][k];
            row[1] = book[p][1][k];
            for (std::size_t m = 0; m < k; ++m) {
                row[2 + m] = book[p][1][k - 1 - m];
            }
        }
    }
    return weights;
}

using Vector = std::array<std::int16_t, kVadpcmVectorSamples>;

// Decodes the vector whose four bytes of nibbles are at `nibbles`, under the frame's header byte,
// predicted from h1 and h2 (the newer and the older sample before it), which it moves on to its
// own last two samples.
void DecodeVector(std::uint8_t header, const std::uint8_t* nibbles, const VadpcmWeights& weights,
                  std::int64_t& h1, std::int64_t& h2, Vector& samples) {
    const int shift = header >> 4;
    const auto& predictor = weights[std::min(header & 0x0F, kMaxPredictor)];
    // 64 bits: large scales and coefficients of damaged data overflow 32. The loops have fixed
    // bounds and are unrolled whole (GCC and Clang read the pragma), which keeps the inputs and
    // the sums in registers.
    std::array<std::int64_t, kInputs> in{h2, h1};
#pragma GCC unroll 4
    for (std::size_t k = 0; k < kVadpcmVectorSamples / 2; ++k) {
        // Sample 2k is the high nibble of byte k, sample 2k + 1 the low one.
        const std::uint32_t byte = nibbles[k];
        in[2 + 2 * k] = std::int64_t{static_cast<std::int32_t>(byte << 24) >> 28} << shift;
        in[3 + 2 * k] = std::int64_t{static_cast<std::int32_t>(byte << 28) >> 28} << shift;
    }
#pragma GCC unroll 8
    for (std::size_t k = 0; k < kVadpcmVectorSamples; ++k) {
        std::int64_t sum = in[2 + k] << kFractionBits;
#pragma GCC unroll 10
        for (std::size_t j = 0; j < 2 + k; ++j) {
            sum += predictor[k][j] * in[j];
        }
        // A value outside 16 bits is rare in sound: a branch that the processor predicts costs
        // less here than a clamp of every sample.
        std::int64_t value = sum >> kFractionBits;
        if (value < -32768 || value > 32767) [[unlikely]] {
            value = std::clamp<std::int64_t>(value, -32768, 32767);
        }
        samples[k] = static_cast<std::int16_t>(value);
    }
    // The next vector is predicted from this one's last two samples.
    h2 = samples[kVadpcmVectorSamples - 2];
    h1 = samples[kVadpcmVectorSamples - 1];
}

bool DecodeChannel(std::span<const std::uint8_t> bytes, std::size_t count,
                   const VadpcmWeights& weights, VadpcmHistory& history, std::int16_t* out,
                   std::size_t stride) {
    std::int64_t h1 = history.h1;
    std::int64_t h2 = history.h2;
    Vector samples;
    bool inside = true;
    // Vector by vector, not frame by frame: the loop over a frame's two vectors would let the
    // compiler keep the predictor's weights aside for the second vector, in more registers than
    // there are, and that costs more than reading the frame's header byte twice.
    for (std::size_t first = 0; first < count; first += kVadpcmVectorSamples) {
        const std::size_t frame = first / kVadpcmFrameSamples * kVadpcmFrameBytes;
        // The count comes from the file: every frame must lie inside the channel's bytes.
        if (bytes.size() - frame < kVadpcmFrameBytes) {
            inside = false;
            break;
        }
        const std::size_t half = first / kVadpcmVectorSamples % 2;
        const std::int64_t before = h1;
        DecodeVector(bytes[frame], &bytes[frame + 1 + half * kVadpcmVectorSamples / 2], weights, h1,
                     h2, samples);
        const std::size_t take = std::min(count - first, kVadpcmVectorSamples);
        for (std::size_t k = 0; k < take; ++k) {
            out[(first + k) * stride] = samples[k];
        }
        // A count that stops inside the vector leaves the history at the last two samples
        // output.
        if (take < kVadpcmVectorSamples) {
            h2 = take >= 2 ? samples[take - 2] : before;
            h1 = samples[take - 1];
        }
    }
    history.h1 = static_cast<std::int32_t>(h1);
    history.h2 = static_cast<std::int32_t>(h2);
    return inside;
}

class VadpcmChannelDecoder final : public CountedChannelDecoder {
  public:
    VadpcmChannelDecoder(const StreamInfo& info, std::uint32_t channel) {
        VadpcmBook book;
        ReadVadpcmBook(info.coefficientBlobs[channel], book);
        weights_ = WeightsOf(book);
    }

  private:
    bool Decode(std::span<const std::uint8_t> area, std::size_t count, std::int16_t* out,
                std::size_t stride) override {
        return DecodeChannel(area, count, weights_, history_, out, stride);
    }

    VadpcmWeights weights_{};
    VadpcmHistory history_;
};

}  // namespace

bool ReadVadpcmBook(std::span<const std::uint8_t> blob, VadpcmBook& book) {
    book = VadpcmBook{};
    if (blob.size() < kBookHeaderBytes) {
        return false;
    }
    // The number of predictors comes from the file: at most the eight the book has room for.
    const std::size_t predictors = std::min<std::size_t>(LoadU32Be(&blob[4]), kVadpcmMaxPredictors);
    const std::size_t available = (blob.size() - kBookHeaderBytes) / 2;
    for (std::size_t i = 0; i < predictors * kCoefficientsPerPredictor && i < available; ++i) {
        book[i / kCoefficientsPerPredictor][i / kVadpcmVectorSamples % 2]
            [i % kVadpcmVectorSamples] = LoadS16Be(&blob[kBookHeaderBytes + 2 * i]);
    }
    return true;
}

bool DecodeVadpcmChannel(std::span<const std::uint8_t> bytes, std::size_t count,
                         const VadpcmBook& book, VadpcmHistory& history, std::int16_t* out,
                         std::size_t stride) {
    return DecodeChannel(bytes, count, WeightsOf(book), history, out, stride);
}

std::unique_ptr<CodecDecoder> MakeVadpcmDecoder(const StreamInfo& info, Problem& refusal) {
    // Without its codebook a channel cannot be predicted; decoding it with zeros would give
    // noise, not the sound.
    for (std::uint32_t ch = 0; ch < info.channels; ++ch) {
        VadpcmBook book;
        if (!ReadVadpcmBook(info.coefficientBlobs[ch], book)) {
            refusal = Problem{Status::MissingCoefficients, ch + 1};
            return nullptr;
        }
    }
    return MakePerChannel<VadpcmChannelDecoder>(info);
}

}  // namespace sx
