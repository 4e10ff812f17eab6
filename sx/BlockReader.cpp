#include "sx/BlockReader.h"

#include <algorithm>
#include <array>
#include <optional>

#include "sx/ByteOrder.h"

namespace sx {
namespace {

// Ids after which nothing of the stream follows: the end block, and the zero or erased words
// that some files hold where an end block belongs.
constexpr std::uint32_t kIdZero = 0x00000000;
constexpr std::uint32_t kIdErased = 0xFFFFFFFF;

HeaderResult HeaderFailure(Status status, std::uint64_t value = 0) {
    HeaderResult result;
    result.problem = Problem{status, value, -1};
    return result;
}

}  // namespace

HeaderResult BlockReader::ReadHeader() {
    std::array<std::uint8_t, kBlockHeaderBytes> head{};
    const std::size_t got = ReadFully(source_, head.data(), head.size());
    position_ += static_cast<std::int64_t>(got);
    if (source_.Failed()) {
        return HeaderFailure(Status::ReadError);
    }
    const std::optional<StreamIds> ids =
        got < 4 ? std::nullopt : IdsOfHeader(LoadU32Be(head.data()));
    if (!ids) {
        return HeaderFailure(Status::NotAStream);
    }
    ids_ = *ids;
    if (got < head.size()) {
        return HeaderFailure(Status::HeaderCut);
    }
    sizesBigEndian_ = SizesAreBigEndian(&head[4]);
    switch (ReadBody(head)) {
        case Body::Read:
            break;
        case Body::BadSize:
            return HeaderFailure(Status::HeaderBlockSize, LoadU32(&head[4], sizesBigEndian_));
        case Body::Cut:
            return HeaderFailure(Status::HeaderCut);
        case Body::Failed:
            return HeaderFailure(Status::ReadError);
    }
    return ParseHeaderBlock(Block(), sizesBigEndian_);
}

BlockReader::Step BlockReader::Next() {
    blockOffset_ = position_;
    std::array<std::uint8_t, kBlockHeaderBytes> head{};
    const std::size_t idBytes = ReadFully(source_, head.data(), 4);
    position_ += static_cast<std::int64_t>(idBytes);
    if (idBytes < 4) {
        return ReadFailureOr(Status::MissingEndBlock);
    }
    blockId_ = LoadU32Be(head.data());
    // The end block ends the stream even when the file stops inside its size field. A language
    // track ends at its own end block: another's, or the default streams' "SCEl", is passed over.
    if (blockId_ == ids_.end || blockId_ == kIdZero || blockId_ == kIdErased) {
        return Step::End;
    }
    const std::size_t sizeBytes = ReadFully(source_, head.data() + 4, 4);
    position_ += static_cast<std::int64_t>(sizeBytes);
    if (sizeBytes < 4) {
        return ReadFailureOr(Status::BlockCut);
    }
    switch (ReadBody(head)) {
        case Body::Read:
            break;
        case Body::BadSize:
            return Stop(Status::BadBlockSize, LoadU32(&head[4], sizesBigEndian_));
        case Body::Cut:
            return Stop(Status::BlockCut);
        case Body::Failed:
            return Stop(Status::ReadError);
    }
    return Step::Block;
}

BlockReader::Body BlockReader::ReadBody(const std::array<std::uint8_t, kBlockHeaderBytes>& head) {
    const std::uint32_t size = LoadU32(&head[4], sizesBigEndian_);
    // The size comes from the file and becomes an allocation: bound it first.
    if (size < kBlockHeaderBytes || size > kMaxBlockBytes) {
        return Body::BadSize;
    }
    if (buffer_.size() < size) {
        buffer_.resize(size);
    }
    std::copy(head.begin(), head.end(), buffer_.begin());
    blockBytes_ = size;
    const std::size_t rest = size - kBlockHeaderBytes;
    const std::size_t got = ReadFully(source_, buffer_.data() + kBlockHeaderBytes, rest);
    position_ += static_cast<std::int64_t>(got);
    if (source_.Failed()) {
        return Body::Failed;
    }
    return got < rest ? Body::Cut : Body::Read;
}

BlockReader::Step BlockReader::Stop(Status status, std::uint64_t value) {
    problem_ = Problem{status, value, blockOffset_};
    return Step::Problem;
}

BlockReader::Step BlockReader::ReadFailureOr(Status status) {
    if (source_.Failed()) {
        return Stop(Status::ReadError);
    }
    return Stop(status);
}

}  // namespace sx
