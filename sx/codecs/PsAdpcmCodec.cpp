#include "sx/codecs/PsAdpcmCodec.h"

#include <algorithm>

#include "sx/codecs/CodecFactories.h"
#include "sx/codecs/FrameLoop.h"

namespace sx {
namespace {

// A filter index above the table decodes as filter 0, and a shift above 12 as shift 9.
constexpr int kMaxFilter = 4;
constexpr int kMaxShift = 12;
constexpr int kShiftInstead = 9;
// A flag byte of 7 or more marks a frame of silence; lower values (loop and end marks) decode
// as usual.
constexpr std::uint8_t kSilentFlags = 7;

void DecodeFrame(const std::uint8_t* frame, std::size_t count, PsAdpcmHistory& h, std::int16_t* out,
                 std::size_t stride) {
    if (frame[1] >= kSilentFlags) {
        for (std::size_t i = 0; i < count; ++i) {
            out[i * stride] = 0;
        }
        h = PsAdpcmHistory{};
        return;
    }
    int filter = frame[0] >> 4;
    int shift = frame[0] & 0x0F;
    if (filter > kMaxFilter) {
        filter = 0;
    }
    if (shift > kMaxShift) {
        shift = kShiftInstead;
    }
    // The taps times 4, which the sum takes in 256ths: 4 * (c1 * h1 + c2 * h2) as one product
    // per tap, so that each sample waits on one multiplication and one addition for the last.
    const std::int64_t c1 = 4 * kPsAdpcmFilters[filter][0];
    const std::int64_t c2 = 4 * kPsAdpcmFilters[filter][1];
    std::int64_t h1 = h.h1;
    std::int64_t h2 = h.h2;
    // `top`: the sample's nibble as the top 4 bits of 32, the other bits zero.
    const auto next = [&](std::uint32_t top) {
        // The nibble as a signed value scaled by 2^(20 - shift); with the shift at most 12 this
        // is a multiple of 256, so the arithmetic shift rounds only the predictor, down.
        const std::int64_t scaled = static_cast<std::int32_t>(top) >> (8 + shift);
        // 64 bits: a history left unclamped by damaged data may grow far past 16 bits.
        const std::int64_t value = (scaled + c2 * h2 + c1 * h1) >> 8;
        h2 = h1;
        h1 = value;
        return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
    };
    // Sample 2k is the low nibble of byte 2 + k, sample 2k + 1 the high one: whole bytes first,
    // then a lone low nibble when the count is odd.
    const std::uint8_t* nibbles = frame + 2;
    for (std::size_t k = 0; k < count / 2; ++k, out += 2 * stride) {
        const std::uint32_t byte = nibbles[k];
        out[0] = next(byte << 28);
        out[stride] = next((byte & 0xF0) << 24);
    }
    if (count % 2 != 0) {
        out[0] = next(std::uint32_t{nibbles[count / 2]} << 28);
    }
    h.h1 = h1;
    h.h2 = h2;
}

class PsAdpcmChannelDecoder final : public CountedChannelDecoder {
  public:
    PsAdpcmChannelDecoder(const StreamInfo&, std::uint32_t) {}

  private:
    bool Decode(std::span<const std::uint8_t> area, std::size_t count, std::int16_t* out,
                std::size_t stride) override {
        return DecodePsAdpcmChannel(area, count, history_, out, stride);
    }

    PsAdpcmHistory history_;
};

}  // namespace

bool DecodePsAdpcmChannel(std::span<const std::uint8_t> bytes, std::size_t count,
                          PsAdpcmHistory& history, std::int16_t* out, std::size_t stride) {
    return DecodeFrames<kPsAdpcmFrameBytes, kPsAdpcmFrameSamples>(
        bytes, count, out, stride,
        [&](const std::uint8_t* frame, std::size_t take, std::int16_t* to) {
            DecodeFrame(frame, take, history, to, stride);
        });
}

std::unique_ptr<CodecDecoder> MakePsAdpcmDecoder(const StreamInfo& info, Problem&) {
    return MakePerChannel<PsAdpcmChannelDecoder>(info);
}

}  // namespace sx
