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

void DecodeFrame(const std::uint8_t* frame, std::size_t count, PsAdpcmHistory& h,
                 std::int16_t* out) {
    if (frame[1] >= kSilentFlags) {
        std::fill_n(out, count, std::int16_t{0});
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
    const std::int64_t c1 = kPsAdpcmFilters[filter][0];
    const std::int64_t c2 = kPsAdpcmFilters[filter][1];
    for (std::size_t i = 0; i < count; ++i) {
        // Sample 2k is the low nibble of byte k, sample 2k + 1 the high one.
        const std::uint8_t byte = frame[2 + i / 2];
        const std::uint32_t nibble = i % 2 == 0 ? byte & 0x0F : byte >> 4;
        // The nibble as a signed value scaled by 2^(20 - shift); with the shift at most 12 this
        // is a multiple of 256, so the arithmetic shift rounds only the predictor, down.
        const std::int64_t scaled =
            static_cast<std::int64_t>(static_cast<std::int32_t>(nibble << 28) >> (8 + shift));
        // 64 bits: a history left unclamped by damaged data may grow far past 16 bits.
        const std::int64_t value = (scaled + 4 * (c1 * h.h1 + c2 * h.h2)) >> 8;
        out[i] = static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
        h.h2 = h.h1;
        h.h1 = value;
    }
}

class PsAdpcmChannelDecoder final : public CountedChannelDecoder {
  public:
    PsAdpcmChannelDecoder(const StreamInfo&, std::uint32_t) {}

  private:
    bool Decode(std::span<const std::uint8_t> area, std::size_t count, std::int16_t* out) override {
        return DecodePsAdpcmChannel(area, count, history_, out);
    }

    PsAdpcmHistory history_;
};

}  // namespace

bool DecodePsAdpcmChannel(std::span<const std::uint8_t> bytes, std::size_t count,
                          PsAdpcmHistory& history, std::int16_t* out) {
    return DecodeFrames<kPsAdpcmFrameBytes, kPsAdpcmFrameSamples>(
        bytes, count, out, [&](const std::uint8_t* frame, std::size_t take, std::int16_t* to) {
            DecodeFrame(frame, take, history, to);
        });
}

std::unique_ptr<CodecDecoder> MakePsAdpcmDecoder(const StreamInfo& info, Problem&) {
    return MakePerChannel<PsAdpcmChannelDecoder>(info);
}

}  // namespace sx
