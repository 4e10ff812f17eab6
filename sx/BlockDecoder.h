#pragma once

// Turns one data block ("SCDl") into samples: reads the block in the stream's layout and hands
// it to the stream's decoder, which carries its state from block to block.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "sx/BlockLayout.h"
#include "sx/CodecDecoder.h"
#include "sx/Status.h"
#include "sx/StreamInfo.h"

namespace sx {

class BlockDecoder {
  public:
    // `info` must have passed CheckDecodable, and `decoder` be the one its codec's row makes.
    BlockDecoder(const StreamInfo& info, std::unique_ptr<CodecDecoder> decoder);

    // Decodes a whole data block (id, size field and payload). On Status::Ok, Samples() holds
    // what the block yields, channels interleaved in the stream's order. On failure the block
    // yields nothing and problem.value says what was wrong where it helps.
    Problem Decode(std::span<const std::uint8_t> block);
    // After the last block: Samples() holds what the decoder still held back.
    Problem Flush();

    std::span<const std::int16_t> Samples() const { return samples_; }
    std::uint64_t Frames() const { return samples_.size() / channels_; }
    // The sum of the counts of the blocks decoded so far.
    std::uint64_t CountsSoFar() const { return countsSoFar_; }

  private:
    StreamInfo info_;
    BlockLayout layout_;
    std::size_t channels_;
    std::unique_ptr<CodecDecoder> decoder_;
    std::vector<std::int16_t> samples_;
    std::uint64_t countsSoFar_ = 0;
};

}  // namespace sx
