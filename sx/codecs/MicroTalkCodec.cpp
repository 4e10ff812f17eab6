// The MicroTalk-style speech codec in the codec table: one decoder and one bit stream per
// channel, fed the channel's area of each data block. 10:1 and 5:1 share it; the bit stream's
// parameter header says which.
#include <memory>

#include "sx/codecs/CodecFactories.h"
#include "sx/codecs/MicroTalkDecoder.h"

namespace sx {
namespace {

class MicroTalkChannelDecoder final : public ChannelDecoder {
  public:
    MicroTalkChannelDecoder(const StreamInfo& info, std::uint32_t)
        // The headers that switch the 4-bit ADPCM to its newer forms switch this codec to its
        // revision with plain-sample frames. The encoder starts afresh at the loop start,
        // whether the stream loops or not.
        : decoder_(info.newAdpcm, info.loopStartTag) {}

    Problem DecodeBlock(std::span<const std::uint8_t> area, const DataBlock& block,
                        std::vector<std::int16_t>& out) override {
        // The area opens with a flag byte (0x01 in a stream's first block, 0x00 in later ones)
        // that the decoding does not need: skipped whatever its value. The bits follow it.
        if (area.empty()) {
            return Problem{Status::FramesPastBlock};
        }
        const std::size_t first = out.size();
        out.resize(first + block.count);
        switch (decoder_.DecodeBlock(area.subspan(1), block.count, out.data() + first, 1)) {
            case MicroTalkResult::Ok:
                return Problem{};
            case MicroTalkResult::BitsRunOut:
                return Problem{Status::FramesPastBlock};
            case MicroTalkResult::PcmRunOutsideFrame:
                return Problem{Status::PcmRunOutsideFrame};
        }
        return Problem{Status::FramesPastBlock};
    }

  private:
    MicroTalkDecoder decoder_;
};

}  // namespace

std::unique_ptr<CodecDecoder> MakeMicroTalkDecoder(const StreamInfo& info, Problem&) {
    return MakePerChannel<MicroTalkChannelDecoder>(info);
}

}  // namespace sx
