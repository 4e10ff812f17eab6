#include "sx/codecs/DspAdpcmCodec.h"

#include <algorithm>

#include "sx/codecs/CodecFactories.h"
#include "sx/codecs/FrameLoop.h"

namespace sx {
namespace {

// A coefficient index above the eight pairs reads as the last pair.
constexpr int kMaxPair = 7;
constexpr int kFractionBits = 11;
constexpr std::int64_t kHalf = 1 << (kFractionBits - 1);

void DecodeFrame(const std::uint8_t* frame, std::size_t count, const DspCoefficients& coefficients,
                 DspAdpcmHistory& h, std::int16_t* out, std::size_t stride) {
    const int pair = std::min(frame[0] >> 4, kMaxPair);
    // The nibble's scale 2^e, with the 11 fraction bits of the coefficients.
    const std::int64_t scale = std::int64_t{1} << ((frame[0] & 0x0F) + kFractionBits);
    const std::int64_t c1 = coefficients[2 * pair];
    const std::int64_t c2 = coefficients[2 * pair + 1];
    std::int64_t h1 = h.h1;
    std::int64_t h2 = h.h2;
    // `top`: the sample's nibble as the top 4 bits of 32.
    const auto next = [&](std::uint32_t top) {
        const std::int64_t signedNibble = static_cast<std::int32_t>(top) >> 28;
        // 64 bits: a large scale and coefficients of damaged data overflow 32. Each sample waits
        // for the one before; the terms that do not are summed first.
        const std::int64_t value =
            (signedNibble * scale + kHalf + c2 * h2 + c1 * h1) >> kFractionBits;
        // A value outside 16 bits is rare in sound: a branch that the processor predicts lets
        // the next sample start from the value at once, where a clamp would delay every sample.
        std::int64_t sample = value;
        if (value < -32768 || value > 32767) [[unlikely]] {
            sample = std::clamp<std::int64_t>(value, -32768, 32767);
        }
        h2 = h1;
        h1 = sample;
        return static_cast<std::int16_t>(sample);
    };
    // Sample 2k is the high nibble of byte 1 + k, sample 2k + 1 the low one: whole bytes first,
    // then a lone high nibble when the count is odd.
    const std::uint8_t* nibbles = frame + 1;
    for (std::size_t k = 0; k < count / 2; ++k, out += 2 * stride) {
        const std::uint32_t byte = nibbles[k];
        out[0] = next(byte << 24);
        out[stride] = next(byte << 28);
    }
    if (count % 2 != 0) {
        out[0] = next(std::uint32_t{nibbles[count / 2]} << 24);
    }
    h.h1 = static_cast<std::int32_t>(h1);
    h.h2 = static_cast<std::int32_t>(h2);
}

class DspAdpcmChannelDecoder final : public CountedChannelDecoder {
  public:
    DspAdpcmChannelDecoder(const StreamInfo& info, std::uint32_t channel)
        : coefficients_(*info.coefficients[channel]) {}

  private:
    bool Decode(std::span<const std::uint8_t> area, std::size_t count, std::int16_t* out,
                std::size_t stride) override {
        return DecodeDspAdpcmChannel(area, count, coefficients_, history_, out, stride);
    }

    DspCoefficients coefficients_;
    DspAdpcmHistory history_;
};

}  // namespace

bool DecodeDspAdpcmChannel(std::span<const std::uint8_t> bytes, std::size_t count,
                           const DspCoefficients& coefficients, DspAdpcmHistory& history,
                           std::int16_t* out, std::size_t stride) {
    return DecodeFrames<kDspAdpcmFrameBytes, kDspAdpcmFrameSamples>(
        bytes, count, out, stride,
        [&](const std::uint8_t* frame, std::size_t take, std::int16_t* to) {
            DecodeFrame(frame, take, coefficients, history, to, stride);
        });
}

std::unique_ptr<CodecDecoder> MakeDspAdpcmDecoder(const StreamInfo& info, Problem& refusal) {
    // Without its coefficients a channel cannot be predicted; decoding it with zeros would give
    // noise, not the sound.
    for (std::uint32_t ch = 0; ch < info.channels; ++ch) {
        if (!info.coefficients[ch]) {
            refusal = Problem{Status::MissingCoefficients, ch + 1};
            return nullptr;
        }
    }
    return MakePerChannel<DspAdpcmChannelDecoder>(info);
}

}  // namespace sx
