#include "sx/codecs/FixedImaCodec.h"

#include <algorithm>

#include "sx/ByteOrder.h"
#include "sx/codecs/CodecFactories.h"
#include "sx/codecs/FrameLoop.h"
#include "sx/codecs/ImaCodec.h"

namespace sx {
namespace {

constexpr std::size_t kNibblesAt = 4;

// Frame header, little-endian on every platform: s16 first sample (also the predictor), s8
// step index, a reserved byte. Nibble k, low nibble first, gives sample k + 1; the frame's last
// nibble is not used.
void DecodeFrame(const std::uint8_t* frame, std::size_t count, std::int16_t* out,
                 std::size_t stride) {
    ImaState state = ImaStateFromBlock(LoadS16Le(frame), static_cast<std::int8_t>(frame[2]));
    out[0] = static_cast<std::int16_t>(state.predictor);
    for (std::size_t i = 1; i < count; ++i) {
        const std::uint8_t byte = frame[kNibblesAt + (i - 1) / 2];
        out[i * stride] = ExpandImaNibble(i % 2 == 1 ? byte & 0x0F : byte >> 4, state);
    }
}

class FixedImaChannelDecoder final : public CountedChannelDecoder {
  public:
    FixedImaChannelDecoder(const StreamInfo&, std::uint32_t) {}

  private:
    bool Decode(std::span<const std::uint8_t> area, std::size_t count, std::int16_t* out,
                std::size_t stride) override {
        return DecodeFixedImaChannel(area, count, out, stride);
    }
};

}  // namespace

bool DecodeFixedImaChannel(std::span<const std::uint8_t> bytes, std::size_t count,
                           std::int16_t* out, std::size_t stride) {
    return DecodeFrames<kFixedImaFrameBytes, kFixedImaFrameSamples>(
        bytes, count, out, stride,
        [stride](const std::uint8_t* frame, std::size_t take, std::int16_t* to) {
            DecodeFrame(frame, take, to, stride);
        });
}

std::unique_ptr<CodecDecoder> MakeFixedImaDecoder(const StreamInfo& info, Problem&) {
    return MakePerChannel<FixedImaChannelDecoder>(info);
}

}  // namespace sx
