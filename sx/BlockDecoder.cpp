/*
 * Decodes data blocks one at a time: ReadDataBlock finds the count and channel bytes, the codec
 * decoder turns them into samples, and a running count gives each block its position.
 */
#include "sx/BlockDecoder.h"

#include "sx/CodecTable.h"

namespace sx {

BlockDecoder::BlockDecoder(const StreamInfo& info, std::unique_ptr<CodecDecoder> decoder)
    : info_(info),
      layout_(FindCodec(info.codec)->layout),
      channels_(info.channels),
      decoder_(std::move(decoder)) {}

Problem BlockDecoder::Decode(std::span<const std::uint8_t> bytes) {
    samples_.clear();
    DataBlock block;
    const Problem problem = ReadDataBlock(info_, layout_, bytes, block);
    // A block whose count is 0 succeeds with no samples and leaves the running count unchanged.
    if (problem.status != Status::Ok || block.count == 0) {
        return problem;
    }
    block.position = countsSoFar_;
    const Problem decoded = decoder_->DecodeBlock(block, samples_);
    if (decoded.status != Status::Ok) {
        // A failed decode yields nothing, even samples the decoder wrote before failing.
        samples_.clear();
        return decoded;
    }
    countsSoFar_ += block.count;
    return Problem{};
}

Problem BlockDecoder::Flush() {
    samples_.clear();
    const Problem problem = decoder_->Flush(samples_);
    if (problem.status != Status::Ok) {
        samples_.clear();
    }
    return problem;
}

}  // namespace sx
