#include "sx/codecs/VadpcmCodec.h"

#include <algorithm>

#include "sx/ByteOrder.h"
#include "sx/codecs/CodecFactories.h"
#include "sx/codecs/FrameLoop.h"

namespace sx {
namespace {

constexpr std::size_t kBookHeaderBytes = 8;
constexpr std::size_t kCoefficientsPerPredictor = 2 * kVadpcmVectorSamples;
// A predictor index above the codebook's eight reads as the last one.
constexpr int kMaxPredictor = kVadpcmMaxPredictors - 1;
constexpr int kFractionBits = 11;

// Decodes one frame and outputs its first `count` samples.
void DecodeFrame(const std::uint8_t* frame, std::size_t count, const VadpcmBook& book,
                 VadpcmHistory& h, std::int16_t* out) {
    const int shift = frame[0] >> 4;
    const auto& vectors = book[std::min(frame[0] & 0x0F, kMaxPredictor)];
    std::array<std::int64_t, kVadpcmFrameSamples> codes;
    for (std::size_t i = 0; i < kVadpcmFrameSamples; ++i) {
        // Sample 2k is the high nibble of byte 1 + k, sample 2k + 1 the low one.
        const std::uint8_t byte = frame[1 + i / 2];
        const std::uint32_t nibble = i % 2 == 0 ? byte >> 4 : byte & 0x0F;
        codes[i] = std::int64_t{static_cast<std::int32_t>(nibble << 28) >> 28} * (1 << shift);
    }
    std::array<std::int32_t, kVadpcmFrameSamples> samples;
    std::int32_t h1 = h.h1;
    std::int32_t h2 = h.h2;
    for (std::size_t first = 0; first < count; first += kVadpcmVectorSamples) {
        const std::int64_t* code = &codes[first];
        // 64 bits: large scales and coefficients of damaged data overflow 32. Each sample sums
        // the weighed history, its own code and the vector's earlier codes. The loops have fixed
        // bounds; unrolling the triangle of earlier codes (GCC and Clang read the pragma) makes
        // this codec, the slowest here, about a tenth faster.
        std::array<std::int64_t, kVadpcmVectorSamples> sums;
        for (std::size_t k = 0; k < kVadpcmVectorSamples; ++k) {
            sums[k] = std::int64_t{vectors[0][k]} * h2 + std::int64_t{vectors[1][k]} * h1 +
                      code[k] * (1 << kFractionBits);
        }
#pragma GCC unroll 8
        for (std::size_t m = 0; m + 1 < kVadpcmVectorSamples; ++m) {
#pragma GCC unroll 8
            for (std::size_t k = m + 1; k < kVadpcmVectorSamples; ++k) {
                sums[k] += code[m] * vectors[1][k - 1 - m];
            }
        }
        for (std::size_t k = 0; k < kVadpcmVectorSamples; ++k) {
            samples[first + k] = static_cast<std::int32_t>(
                std::clamp<std::int64_t>(sums[k] >> kFractionBits, -32768, 32767));
        }
        // The next vector is predicted from this one's last two samples.
        h2 = samples[first + kVadpcmVectorSamples - 2];
        h1 = samples[first + kVadpcmVectorSamples - 1];
    }
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<std::int16_t>(samples[i]);
    }
    // The history is the last two samples output, also when the count stops inside the frame.
    h.h2 = count >= 2 ? samples[count - 2] : h.h1;
    h.h1 = samples[count - 1];
}

class VadpcmChannelDecoder final : public CountedChannelDecoder {
  public:
    VadpcmChannelDecoder(const StreamInfo& info, std::uint32_t channel) {
        ReadVadpcmBook(info.coefficientBlobs[channel], book_);
    }

  private:
    bool Decode(std::span<const std::uint8_t> area, std::size_t count, std::int16_t* out) override {
        return DecodeVadpcmChannel(area, count, book_, history_, out);
    }

    VadpcmBook book_{};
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
                         const VadpcmBook& book, VadpcmHistory& history, std::int16_t* out) {
    return DecodeFrames<kVadpcmFrameBytes, kVadpcmFrameSamples>(
        bytes, count, out, [&](const std::uint8_t* frame, std::size_t take, std::int16_t* to) {
            DecodeFrame(frame, take, book, history, to);
        });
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
