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
                 DspAdpcmHistory& h, std::int16_t* out) {
    const int pair = std::min(frame[0] >> 4, kMaxPair);
    // The nibble's scale 2^e, with the 11 fraction bits of the coefficients.
    const std::int64_t scale = std::int64_t{1} << ((frame[0] & 0x0F) + kFractionBits);
    const std::int64_t c1 = coefficients[2 * pair];
    const std::int64_t c2 = coefficients[2 * pair + 1];
    for (std::size_t i = 0; i < count; ++i) {
        // Sample 2k is the high nibble of byte 1 + k, sample 2k + 1 the low one.
        const std::uint8_t byte = frame[1 + i / 2];
        const std::uint32_t nibble = i % 2 == 0 ? byte >> 4 : byte & 0x0F;
        const std::int64_t signedNibble = static_cast<std::int32_t>(nibble << 28) >> 28;
        // 64 bits: a large scale and coefficients of damaged data overflow 32.
        const std::int64_t value =
            (signedNibble * scale + kHalf + c1 * h.h1 + c2 * h.h2) >> kFractionBits;
        const auto sample =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(value, -32768, 32767));
        out[i] = static_cast<std::int16_t>(sample);
        h.h2 = h.h1;
        h.h1 = sample;
    }
}

class DspAdpcmChannelDecoder final : public CountedChannelDecoder {
  public:
    DspAdpcmChannelDecoder(const StreamInfo& info, std::uint32_t channel)
        : coefficients_(*info.coefficients[channel]) {}

  private:
    bool Decode(std::span<const std::uint8_t> area, std::size_t count, std::int16_t* out) override {
        return DecodeDspAdpcmChannel(area, count, coefficients_, history_, out);
    }

    DspCoefficients coefficients_;
    DspAdpcmHistory history_;
};

}  // namespace

bool DecodeDspAdpcmChannel(std::span<const std::uint8_t> bytes, std::size_t count,
                           const DspCoefficients& coefficients, DspAdpcmHistory& history,
                           std::int16_t* out) {
    return DecodeFrames<kDspAdpcmFrameBytes, kDspAdpcmFrameSamples>(
        bytes, count, out, [&](const std::uint8_t* frame, std::size_t take, std::int16_t* to) {
            DecodeFrame(frame, take, coefficients, history, to);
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
