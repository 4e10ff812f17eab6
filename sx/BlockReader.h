#pragma once

// The walk over a stream's blocks: the header block first, then one block after another until
// the end block. A stream is one with the default ids ("SCHl" ... "SCEl") or one language track
// of a movie ("SHFR" ... "SEFR"), whose walk passes over the blocks of other languages, of the
// default ids and of the video as over any other foreign block. Holds one block in memory at a
// time, never more than the largest block size.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "sx/ByteSource.h"
#include "sx/HeaderParser.h"
#include "sx/Status.h"

namespace sx {

class BlockReader {
  public:
    explicit BlockReader(ByteSource& source) : source_(source) {}

    // Reads and parses the header block; the first call on a reader.
    HeaderResult ReadHeader();

    enum class Step { Block, End, Problem };
    // Reads the next block. Step::Block: Block() and BlockOffset() describe it. Step::End: the
    // stream ended cleanly. Step::Problem: LastProblem() says why the walk stopped.
    Step Next();

    std::span<const std::uint8_t> Block() const {
        return std::span<const std::uint8_t>(buffer_).first(blockBytes_);
    }
    std::uint32_t BlockId() const { return blockId_; }
    // The ids of this stream's own blocks, known once its header block has been read: the
    // default ids, or those of the language track that the header block opens.
    const StreamIds& Ids() const { return ids_; }
    std::int64_t BlockOffset() const { return blockOffset_; }
    const Problem& LastProblem() const { return problem_; }

  private:
    enum class Body { Read, BadSize, Cut, Failed };
    // Reads the rest of the block whose id and size field are in `head` into the buffer.
    Body ReadBody(const std::array<std::uint8_t, kBlockHeaderBytes>& head);
    Step Stop(Status status, std::uint64_t value = 0);
    Step ReadFailureOr(Status status);

    ByteSource& source_;
    bool sizesBigEndian_ = false;
    StreamIds ids_ = kDefaultIds;
    // The current block is the first blockBytes_ bytes; the buffer only grows, to the largest
    // block so far, so that a block is read over the one before without clearing it first.
    std::vector<std::uint8_t> buffer_;
    std::size_t blockBytes_ = 0;
    std::uint32_t blockId_ = 0;
    std::int64_t blockOffset_ = 0;
    std::int64_t position_ = 0;
    Problem problem_;
};

}  // namespace sx
