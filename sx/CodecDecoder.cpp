#include "sx/CodecDecoder.h"

#include <algorithm>

namespace sx {

Problem CodecDecoder::Flush(std::vector<std::int16_t>&) {
    return Problem{};
}

Problem ChannelDecoder::Flush(std::vector<std::int16_t>&) {
    return Problem{};
}

Problem CountedChannelDecoder::DecodeBlock(std::span<const std::uint8_t> area,
                                           const DataBlock& block, std::vector<std::int16_t>& out) {
    const std::size_t first = out.size();
    out.resize(first + block.count);
    if (!Decode(area, block.count, out.data() + first, 1)) {
        return Problem{Status::FramesPastBlock};
    }
    return Problem{};
}

CountedChannelsDecoder::CountedChannelsDecoder(
    std::vector<std::unique_ptr<CountedChannelDecoder>> channels)
    : channels_(std::move(channels)) {}

Problem CountedChannelsDecoder::DecodeBlock(const DataBlock& block,
                                            std::vector<std::int16_t>& out) {
    const std::size_t channels = channels_.size();
    const std::size_t first = out.size();
    out.resize(first + std::size_t{block.count} * channels);
    for (std::size_t ch = 0; ch < channels; ++ch) {
        if (!channels_[ch]->Decode(block.areas[ch], block.count, out.data() + first + ch,
                                   channels)) {
            out.resize(first);
            return Problem{Status::FramesPastBlock};
        }
    }
    return Problem{};
}

PerChannelDecoder::PerChannelDecoder(std::vector<std::unique_ptr<ChannelDecoder>> channels)
    : channels_(std::move(channels)), pending_(channels_.size()) {}

Problem PerChannelDecoder::DecodeBlock(const DataBlock& block, std::vector<std::int16_t>& out) {
    for (std::size_t ch = 0; ch < channels_.size(); ++ch) {
        const std::size_t before = pending_[ch].size();
        const Problem problem = channels_[ch]->DecodeBlock(block.areas[ch], block, pending_[ch]);
        if (problem.status != Status::Ok) {
            // The block yields nothing: the failing channel ends before it, and what the
            // channels before it decoded of it waits beyond that end. Taking those samples
            // back instead would leave them behind samples of good blocks that they still hold
            // back, out of step.
            pending_[ch].resize(before);
            return problem;
        }
    }
    MoveCompleteFrames(out);
    return Problem{};
}

Problem PerChannelDecoder::Flush(std::vector<std::int16_t>& out) {
    for (std::size_t ch = 0; ch < channels_.size(); ++ch) {
        const Problem problem = channels_[ch]->Flush(pending_[ch]);
        if (problem.status != Status::Ok) {
            return problem;
        }
    }
    MoveCompleteFrames(out);
    return Problem{};
}

void PerChannelDecoder::MoveCompleteFrames(std::vector<std::int16_t>& out) {
    const std::size_t channels = pending_.size();
    std::size_t frames = pending_[0].size();
    for (const auto& samples : pending_) {
        frames = std::min(frames, samples.size());
    }
    // A channel may hand out nothing for a while (a decoder that holds samples back); then
    // `out` may have no storage yet, and no pointer into it may be formed.
    if (frames == 0) {
        return;
    }
    const std::size_t first = out.size();
    out.resize(first + frames * channels);
    for (std::size_t ch = 0; ch < channels; ++ch) {
        std::int16_t* to = out.data() + first + ch;
        const std::int16_t* from = pending_[ch].data();
        for (std::size_t i = 0; i < frames; ++i, to += channels) {
            *to = from[i];
        }
        pending_[ch].erase(pending_[ch].begin(),
                           pending_[ch].begin() + static_cast<std::ptrdiff_t>(frames));
    }
}

}  // namespace sx
