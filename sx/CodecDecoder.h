#pragma once

// The seam between the block walk and the codecs. A codec's decoder object is made once per
// stream by the factory in the codec's row of the codec table, and it keeps all of the codec's
// running state from block to block until the stream ends: a predictor's history, a bit
// reader's place, a library's handle. The walk hands it each data block with every channel's
// bytes already found; the decoder appends the samples the block yields (any number, none
// included) and, once the blocks are over, whatever it still holds back. Cutting the output to
// the stream's length, reordering the channels and writing the WAV file belong to the walk.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "sx/Status.h"
#include "sx/StreamInfo.h"

namespace sx {

// One data block ("SCDl"), as the stream's block layout reads it.
struct DataBlock {
    // The whole block: id, size field and payload.
    std::span<const std::uint8_t> bytes;
    // Samples per channel that the block adds to the stream's length: its count field, or the
    // count that its size implies where the layout says so. Never 0: a block that adds nothing
    // is not handed to the decoder.
    std::uint32_t count = 0;
    // Where the block's samples begin in the stream: the sum of the earlier data blocks' counts.
    std::uint64_t position = 0;
    // Each channel's bytes, from the channel's start to the end of the block (skipping a stored
    // history where the stream has one). Where all channels share one run of data (one
    // elementary stream, stereo-packed frames), only areas[0] is set.
    std::array<std::span<const std::uint8_t>, kMaxChannels> areas{};
};

// The decoder of one stream.
class CodecDecoder {
  public:
    virtual ~CodecDecoder() = default;

    // Decodes one data block and appends its samples to `out`, channels interleaved in the
    // stream's order. A failure ends the stream at this block: the walk drops whatever this
    // call appended, keeps what earlier blocks gave, and reports the problem (a cut, such as
    // Status::FramesPastBlock, says the data is damaged).
    virtual Problem DecodeBlock(const DataBlock& block, std::vector<std::int16_t>& out) = 0;

    // Called once when the blocks are over, also when a damaged block or a failed DecodeBlock
    // ended the walk early: appends the samples of whole decoded blocks that the decoder still
    // holds back.
    virtual Problem Flush(std::vector<std::int16_t>& out);
};

// The running state of one channel, for codecs that code every channel on its own.
class ChannelDecoder {
  public:
    virtual ~ChannelDecoder() = default;

    // Decodes this channel's part of one data block, `area` (its bytes from the channel's start
    // to the end of the block), and appends the channel's samples to `out`.
    virtual Problem DecodeBlock(std::span<const std::uint8_t> area, const DataBlock& block,
                                std::vector<std::int16_t>& out) = 0;

    // As CodecDecoder::Flush, for this channel.
    virtual Problem Flush(std::vector<std::int16_t>& out);
};

// A channel of a codec that yields exactly the block's count of samples from every block.
class CountedChannelDecoder : public ChannelDecoder {
  public:
    Problem DecodeBlock(std::span<const std::uint8_t> area, const DataBlock& block,
                        std::vector<std::int16_t>& out) final;

    // Decodes `count` samples from the start of `area` into out[0], out[stride],
    // out[2 * stride], ...; false when the channel's frames would run past the end of `area`.
    virtual bool Decode(std::span<const std::uint8_t> area, std::size_t count, std::int16_t* out,
                        std::size_t stride) = 0;
};

// A stream decoder made of one ChannelDecoder per channel, each fed its channel's area. The
// channels may yield different numbers of samples from a block (one may hold back more than
// another): a frame goes out as soon as every channel has its sample, and what one channel has
// beyond the others when the stream ends is dropped. A failed block comes out of no channel:
// the failing channel's samples of it are dropped, and what the channels before it decoded of
// it stays pending beyond the failing channel's last sample, so it never goes out; what the
// channels held back of the good blocks before it still goes out at the flush, in step.
class PerChannelDecoder final : public CodecDecoder {
  public:
    explicit PerChannelDecoder(std::vector<std::unique_ptr<ChannelDecoder>> channels);

    Problem DecodeBlock(const DataBlock& block, std::vector<std::int16_t>& out) override;
    Problem Flush(std::vector<std::int16_t>& out) override;

  private:
    // Moves the frames that every channel has complete to the end of `out`, interleaved.
    void MoveCompleteFrames(std::vector<std::int16_t>& out);

    std::vector<std::unique_ptr<ChannelDecoder>> channels_;
    std::vector<std::vector<std::int16_t>> pending_;  // per channel, not yet interleaved
};

// A stream decoder made of one CountedChannelDecoder per channel. As every channel yields the
// block's count, nothing waits for another channel: each decodes straight into its places in the
// interleaved output (every channels-th sample), with no copy in between. A failed block comes
// out of no channel.
class CountedChannelsDecoder final : public CodecDecoder {
  public:
    explicit CountedChannelsDecoder(std::vector<std::unique_ptr<CountedChannelDecoder>> channels);

    Problem DecodeBlock(const DataBlock& block, std::vector<std::int16_t>& out) override;

  private:
    std::vector<std::unique_ptr<CountedChannelDecoder>> channels_;
};

// The decoder of a codec whose channels are coded independently: one `Channel(info, channel)`
// per channel of the stream.
template <typename Channel>
std::unique_ptr<CodecDecoder> MakePerChannel(const StreamInfo& info) {
    if constexpr (std::is_base_of_v<CountedChannelDecoder, Channel>) {
        std::vector<std::unique_ptr<CountedChannelDecoder>> channels;
        for (std::uint32_t channel = 0; channel < info.channels; ++channel) {
            channels.push_back(std::make_unique<Channel>(info, channel));
        }
        return std::make_unique<CountedChannelsDecoder>(std::move(channels));
    } else {
        std::vector<std::unique_ptr<ChannelDecoder>> channels;
        for (std::uint32_t channel = 0; channel < info.channels; ++channel) {
            channels.push_back(std::make_unique<Channel>(info, channel));
        }
        return std::make_unique<PerChannelDecoder>(std::move(channels));
    }
}

}  // namespace sx
