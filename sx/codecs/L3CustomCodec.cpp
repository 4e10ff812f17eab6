#include "sx/codecs/CodecFactories.h"
#include "sx/codecs/L3CustomStreamDecoder.h"
#include "sx/codecs/MpegCodec.h"

namespace sx {
namespace {

// One or two channels: one stream at the block's first table entry carries both.
class L3CustomDecoder final : public CodecDecoder {
  public:
    explicit L3CustomDecoder(int channels) : stream_(channels) {}
    bool Ready() const { return stream_.Ready(); }

    Problem DecodeBlock(const DataBlock& block, std::vector<std::int16_t>& out) override {
        return MpegProblem(stream_.DecodeArea(block.areas[0], out));
    }
    Problem Flush(std::vector<std::int16_t>& out) override {
        stream_.Finish(out);
        return Problem{};
    }

  private:
    L3CustomStreamDecoder stream_;
};

// The part of a channel's area that is its own: up to the next channel's area, or the block's
// end. Another stream's frames after it would read as this stream's.
std::span<const std::uint8_t> OwnPart(std::span<const std::uint8_t> area, const DataBlock& block) {
    const std::uint8_t* end = area.data() + area.size();
    for (const std::span<const std::uint8_t> other : block.areas) {
        if (!other.empty() && other.data() > area.data() && other.data() < end) {
            end = other.data();
        }
    }
    return area.first(static_cast<std::size_t>(end - area.data()));
}

// Three to six channels: one mono stream per channel, each at its own table entry.
class L3CustomChannel final : public ChannelDecoder {
  public:
    L3CustomChannel() : stream_(1) {}
    bool Ready() const { return stream_.Ready(); }

    Problem DecodeBlock(std::span<const std::uint8_t> area, const DataBlock& block,
                        std::vector<std::int16_t>& out) override {
        return MpegProblem(stream_.DecodeArea(OwnPart(area, block), out));
    }
    Problem Flush(std::vector<std::int16_t>& out) override {
        stream_.Finish(out);
        return Problem{};
    }

  private:
    L3CustomStreamDecoder stream_;
};

}  // namespace

std::unique_ptr<CodecDecoder> MakeL3CustomDecoder(const StreamInfo& info, Problem& refusal) {
    const Problem unavailable = MpegProblem(MpegOutcome::LibraryUnavailable);
    if (info.channels <= 2) {
        auto decoder = std::make_unique<L3CustomDecoder>(static_cast<int>(info.channels));
        if (!decoder->Ready()) {
            refusal = unavailable;
            return nullptr;
        }
        return decoder;
    }
    std::vector<std::unique_ptr<ChannelDecoder>> channels;
    for (std::uint32_t c = 0; c < info.channels; ++c) {
        auto channel = std::make_unique<L3CustomChannel>();
        if (!channel->Ready()) {
            refusal = unavailable;
            return nullptr;
        }
        channels.push_back(std::move(channel));
    }
    return std::make_unique<PerChannelDecoder>(std::move(channels));
}

}  // namespace sx
