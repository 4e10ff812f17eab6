#include "sx/codecs/ImaCodec.h"

#include <algorithm>

#include "sx/ByteOrder.h"
#include "sx/codecs/CodecFactories.h"

namespace sx {
namespace {

// The oldest IMA blocks: each block stores every channel's predictor and step index in the
// state area at 0x0C, and the channels share the nibbles from 0x14.
class DviImaDecoder final : public CodecDecoder {
  public:
    explicit DviImaDecoder(std::uint32_t channels) : channels_(channels) {}

    Problem DecodeBlock(const DataBlock& block, std::vector<std::int16_t>& out) override {
        constexpr std::size_t kStateAt = 0x0C;
        constexpr std::size_t kStateBytes = 4;
        // The stored predictor and step index are reloaded at every block; the block layout
        // has made sure that the block holds its state area.
        for (std::size_t ch = 0; ch < channels_; ++ch) {
            const std::uint8_t* stored = &block.bytes[kStateAt + kStateBytes * ch];
            state_[ch] = ImaStateFromBlock(LoadS16Le(stored), LoadS16Le(stored + 2));
        }
        const std::size_t first = out.size();
        out.resize(first + channels_ * std::size_t{block.count});
        std::int16_t* to = out.data() + first;
        const bool decoded = channels_ == 2
                                 ? DecodeImaStereo(block.areas[0], block.count, state_, to)
                                 : DecodeImaMono(block.areas[0], block.count, state_[0], to);
        return decoded ? Problem{} : Problem{Status::FramesPastBlock};
    }

  private:
    std::uint32_t channels_;
    std::array<ImaState, 2> state_{};
};

}  // namespace

ImaState ImaStateFromBlock(std::int16_t predictor, std::int16_t stepIndex) {
    return ImaState{predictor, std::clamp<int>(stepIndex, 0, kImaMaxStepIndex)};
}

std::size_t ImaBytesFor(std::size_t count, std::size_t channels) {
    return channels == 2 ? count : (count + 1) / 2;
}

bool DecodeImaMono(std::span<const std::uint8_t> bytes, std::size_t count, ImaState& state,
                   std::int16_t* out) {
    if (bytes.size() < ImaBytesFor(count, 1)) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i / 2];
        out[i] = ExpandImaNibble(i % 2 == 0 ? byte >> 4 : byte & 0x0F, state);
    }
    return true;
}

bool DecodeImaStereo(std::span<const std::uint8_t> bytes, std::size_t count,
                     std::array<ImaState, 2>& state, std::int16_t* out) {
    if (bytes.size() < ImaBytesFor(count, 2)) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = ExpandImaNibble(bytes[i] >> 4, state[0]);
        out[2 * i + 1] = ExpandImaNibble(bytes[i] & 0x0F, state[1]);
    }
    return true;
}

std::unique_ptr<CodecDecoder> MakeDviImaDecoder(const StreamInfo& info, Problem&) {
    return std::make_unique<DviImaDecoder>(info.channels);
}

}  // namespace sx
