// The seam between the block walk and the codecs, with stand-in decoders whose output does not
// follow the blocks' counts (as library-backed decoders do): the walk must still write exactly
// the stream's length, take what a decoder holds back when the blocks are over, also after a
// damaged block, and the per-channel decoder must keep its channels in step.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sx/BlockDecoder.h"
#include "sx/BlockReader.h"
#include "sx/CodecDecoder.h"
#include "sx/codecs/Decoder.h"
#include "tests/support/sx/StreamBuilder.h"

namespace sx {
namespace {

using namespace testsupport;

// Gives frame k of the stream the value k in every channel, `late` blocks after the block that
// holds it, and the rest when flushed; or, with `extra`, that many frames more per block than
// the block's count (frames that belong to no block).
class StandInDecoder final : public CodecDecoder {
  public:
    StandInDecoder(std::uint32_t channels, std::size_t late, std::uint32_t extra)
        : channels_(channels), late_(late), extra_(extra) {}

    Problem DecodeBlock(const DataBlock& block, std::vector<std::int16_t>& out) override {
        counts_.push_back(block.count + extra_);
        if (counts_.size() > late_) {
            Emit(counts_[counts_.size() - 1 - late_], out);
        }
        return Problem{};
    }

    Problem Flush(std::vector<std::int16_t>& out) override {
        for (std::size_t i = counts_.size() > late_ ? counts_.size() - late_ : 0;
             i < counts_.size(); ++i) {
            Emit(counts_[i], out);
        }
        return Problem{};
    }

  private:
    void Emit(std::uint32_t frames, std::vector<std::int16_t>& out) {
        for (std::uint32_t f = 0; f < frames; ++f, ++next_) {
            out.insert(out.end(), channels_, static_cast<std::int16_t>(next_));
        }
    }

    std::uint32_t channels_;
    std::size_t late_;
    std::uint32_t extra_;
    std::vector<std::uint32_t> counts_;
    std::uint32_t next_ = 0;
};

struct WalkResult {
    Problem problem;
    std::vector<std::int16_t> samples;
};

WalkResult Walk(const std::vector<std::uint8_t>& stream, std::size_t late, std::uint32_t extra) {
    MemorySource source(stream);
    BlockReader reader(source);
    const HeaderResult header = reader.ReadHeader();
    EXPECT_EQ(header.problem.status, Status::Ok);
    BlockDecoder decoder(header.info,
                         std::make_unique<StandInDecoder>(header.info.channels, late, extra));
    VectorSink sink;
    WavWriter writer(sink, WavFormat{header.info.sampleRate, header.info.channels});
    EXPECT_TRUE(writer.Begin());
    WalkResult result;
    result.problem = WriteStreamSamples(reader, header.info, decoder, writer);
    EXPECT_TRUE(writer.Finish());
    result.samples = ParseWav(sink.Bytes()).samples;
    return result;
}

// Frames 0, 1, ... n - 1 of a stream of `channels` channels.
std::vector<std::int16_t> Ramp(std::size_t frames, std::uint32_t channels) {
    std::vector<std::int16_t> samples;
    for (std::size_t f = 0; f < frames; ++f) {
        samples.insert(samples.end(), channels, static_cast<std::int16_t>(f));
    }
    return samples;
}

TEST(StreamWalk, WritesTheStreamsLengthWhateverTheDecoderHoldsBack) {
    struct Row {
        const char* name;
        std::optional<std::uint32_t> total;  // empty: no total tag
        std::size_t late;                    // blocks the decoder holds back
        std::uint32_t extra;                 // frames beyond each block's count
        std::size_t frames;
        bool ramp;  // false: frames beyond the counts were dropped, so only the length is known
    };
    // Blocks of 40, 57 and 28 frames: 125 in all.
    const std::vector<Row> rows{
        {"exact decoder", 125, 0, 0, 125, true},
        {"one block held back until the flush", 125, 1, 0, 125, true},
        {"everything held back until the flush", 125, 5, 0, 125, true},
        {"held back, no total: the sum of the counts", std::nullopt, 2, 0, 125, true},
        {"held back, total below the blocks", 70, 1, 0, 70, true},
        {"more than the counts, no total: cut to their sum", std::nullopt, 0, 9, 125, false},
        {"more than the counts, total beyond their sum", 140, 0, 9, 140, true},
    };
    for (const Row& row : rows) {
        StreamRecipe recipe;
        recipe.kind = StreamKind::Pcm16Interleaved;
        recipe.channels = 2;
        recipe.blockCounts = {40, 57, 28};
        recipe.writeTotal = row.total.has_value();
        recipe.totalOverride = row.total;
        const WalkResult walked = Walk(EncodeStream(recipe).bytes, row.late, row.extra);
        EXPECT_EQ(walked.problem.status, Status::Ok)
            << row.name << ": " << Describe(walked.problem);
        if (row.ramp) {
            EXPECT_EQ(walked.samples, Ramp(row.frames, 2)) << row.name;
        } else {
            EXPECT_EQ(walked.samples.size(), 2 * row.frames) << row.name;
        }
    }
}

TEST(StreamWalk, ADamagedBlockStillLetsTheDecoderHandOverWhatItHeldBack) {
    StreamRecipe recipe;
    recipe.kind = StreamKind::Pcm16Interleaved;
    recipe.channels = 1;
    recipe.blockCounts = {40, 57, 28};
    std::vector<std::uint8_t> stream = EncodeStream(recipe).bytes;
    stream.resize(stream.size() - 30);  // inside the last data block
    const WalkResult walked = Walk(stream, 1, 0);
    EXPECT_EQ(walked.problem.status, Status::BlockCut);
    EXPECT_EQ(walked.samples, Ramp(97, 1));
}

// A channel that yields a block's samples a block late, or in pieces.
class UnevenChannel final : public ChannelDecoder {
  public:
    UnevenChannel(std::uint32_t channel, bool late, bool failAtThirdBlock)
        : channel_(channel), late_(late), failAtThirdBlock_(failAtThirdBlock) {}

    Problem DecodeBlock(std::span<const std::uint8_t> area, const DataBlock& block,
                        std::vector<std::int16_t>& out) override {
        EXPECT_EQ(area.data(), block.areas[channel_].data());
        if (failAtThirdBlock_ && block.position == 30) {
            out.push_back(-1);  // a half-decoded block, which must not come out
            return Problem{Status::FramesPastBlock};
        }
        if (late_) {
            Emit(held_, out);
            held_ = {block.position, block.count};
        } else {
            Emit({block.position, block.count}, out);
        }
        return Problem{};
    }

    Problem Flush(std::vector<std::int16_t>& out) override {
        Emit(held_, out);
        held_ = {};
        return Problem{};
    }

  private:
    struct Range {
        std::uint64_t first = 0;
        std::uint32_t count = 0;
    };
    void Emit(Range range, std::vector<std::int16_t>& out) const {
        for (std::uint32_t i = 0; i < range.count; ++i) {
            out.push_back(static_cast<std::int16_t>(100 * channel_ + range.first + i));
        }
    }

    std::uint32_t channel_;
    bool late_;
    bool failAtThirdBlock_;
    Range held_;
};

std::vector<std::int16_t> Interleaved(std::uint64_t first, std::uint64_t frames) {
    std::vector<std::int16_t> samples;
    for (std::uint64_t f = first; f < first + frames; ++f) {
        for (int ch = 0; ch < 3; ++ch) {
            samples.push_back(static_cast<std::int16_t>(100 * ch + f));
        }
    }
    return samples;
}

class PerChannel : public ::testing::Test {
  protected:
    PerChannel() {
        std::vector<std::unique_ptr<ChannelDecoder>> channels;
        channels.push_back(std::make_unique<UnevenChannel>(0, false, false));
        channels.push_back(std::make_unique<UnevenChannel>(1, true, false));
        channels.push_back(std::make_unique<UnevenChannel>(2, false, true));
        decoder_ = std::make_unique<PerChannelDecoder>(std::move(channels));
        block_.bytes = bytes_;
        for (int ch = 0; ch < 3; ++ch) {
            block_.areas[ch] = std::span(bytes_).subspan(8 * ch);
        }
    }

    Status Decode(std::uint64_t position, std::uint32_t count, std::vector<std::int16_t>& out) {
        block_.position = position;
        block_.count = count;
        return decoder_->DecodeBlock(block_, out).status;
    }

    std::vector<std::uint8_t> bytes_ = std::vector<std::uint8_t>(64);
    DataBlock block_;
    std::unique_ptr<PerChannelDecoder> decoder_;
};

TEST_F(PerChannel, KeepsChannelsThatYieldAtDifferentTimesInStep) {
    std::vector<std::int16_t> out;
    ASSERT_EQ(Decode(0, 10, out), Status::Ok);
    EXPECT_TRUE(out.empty());  // channel 1 holds its first block back
    ASSERT_EQ(Decode(10, 20, out), Status::Ok);
    EXPECT_EQ(out, Interleaved(0, 10));
    out.clear();
    ASSERT_EQ(decoder_->Flush(out).status, Status::Ok);
    EXPECT_EQ(out, Interleaved(10, 20));
}

// A failure in one channel drops the block from every channel, also what the channels before it
// had decoded of it; what a channel held back of the good block before it still comes out at
// the flush, in step with the others.
TEST_F(PerChannel, AFailedBlockComesOutOfNoChannel) {
    std::vector<std::int16_t> out;
    ASSERT_EQ(Decode(0, 10, out), Status::Ok);
    ASSERT_EQ(Decode(10, 20, out), Status::Ok);
    out.clear();
    EXPECT_EQ(Decode(30, 5, out), Status::FramesPastBlock);
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(decoder_->Flush(out).status, Status::Ok);
    EXPECT_EQ(out, Interleaved(10, 20));
}

// A channel that yields the block's count, sample i of a block being 100 × channel + position + i,
// and fails at the block at position 30 when asked to.
class CountingChannel final : public CountedChannelDecoder {
  public:
    CountingChannel(std::uint32_t channel, bool failAtThirdBlock)
        : channel_(channel), failAtThirdBlock_(failAtThirdBlock) {}

    bool Decode(std::span<const std::uint8_t>, std::size_t count, std::int16_t* out,
                std::size_t stride) override {
        for (std::size_t i = 0; i < count; ++i) {
            out[i * stride] = static_cast<std::int16_t>(100 * channel_ + position_ + i);
        }
        position_ += count;
        return !(failAtThirdBlock_ && position_ - count == 30);
    }

  private:
    std::uint32_t channel_;
    bool failAtThirdBlock_;
    std::size_t position_ = 0;
};

// Counted channels decode straight into their places of the interleaved output, after what it
// already holds; a failure in any channel takes the whole block back out of every channel.
TEST(CountedChannels, DecodeIntoTheInterleavedOutputAndFailAsOne) {
    std::vector<std::unique_ptr<CountedChannelDecoder>> channels;
    for (std::uint32_t ch = 0; ch < 3; ++ch) {
        channels.push_back(std::make_unique<CountingChannel>(ch, ch == 1));
    }
    CountedChannelsDecoder decoder(std::move(channels));
    DataBlock block;
    std::vector<std::int16_t> out{-7};
    block.count = 10;
    ASSERT_EQ(decoder.DecodeBlock(block, out).status, Status::Ok);
    block.count = 20;
    ASSERT_EQ(decoder.DecodeBlock(block, out).status, Status::Ok);
    std::vector<std::int16_t> expected{-7};
    const std::vector<std::int16_t> frames = Interleaved(0, 30);
    expected.insert(expected.end(), frames.begin(), frames.end());
    EXPECT_EQ(out, expected);
    block.count = 5;
    EXPECT_EQ(decoder.DecodeBlock(block, out).status, Status::FramesPastBlock);
    EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace sx
