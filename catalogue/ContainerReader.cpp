#include "catalogue/ContainerReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/files/Errors.h"

namespace catalogue {
namespace {

// Blocks are read to a page boundary: the system copies into aligned memory markedly faster.
constexpr std::size_t kBlockOffset = 4096;
static_assert(kBlockOffset >= StreamFinder::kOverlapBytes);

// What a kind of file is called in the refusal, or nullptr for a kind that can be scanned or
// that the open reports itself (nothing there, or a directory).
const char* OddKindName(platform::FileKind kind) {
    switch (kind) {
        case platform::FileKind::NamedPipe:
            return "a named pipe";
        case platform::FileKind::CharacterDevice:
            return "a character device";
        case platform::FileKind::BlockDevice:
            return "a block device";
        case platform::FileKind::Socket:
            return "a socket";
        case platform::FileKind::Other:
            return "a special file";
        case platform::FileKind::Unknown:
        case platform::FileKind::Regular:
        case platform::FileKind::Directory:
            break;
    }
    return nullptr;
}

// Looked at before the open: opening some devices already does something.
const std::string& CheckedBeforeOpening(const std::string& path);

}  // namespace

std::string UnscannableReason(platform::FileKind kind) {
    const char* name = OddKindName(kind);
    return name == nullptr ? std::string() : std::string("it is ") + name + ", not a regular file";
}

void RefuseUnscannableFile(const std::string& path, platform::FileKind kind) {
    if (const std::string reason = UnscannableReason(kind); !reason.empty()) {
        throw platform::Error("Cannot scan file \"" + path + "\": " + reason);
    }
}

namespace {

const std::string& CheckedBeforeOpening(const std::string& path) {
    RefuseUnscannableFile(path, platform::KindOfFile(path));
    return path;
}

}  // namespace

ContainerReader::ContainerReader(const std::string& path, std::size_t blockBytes)
    : file_(CheckedBeforeOpening(path)),
      // A block of no bytes would never get the reader anywhere.
      blockBytes_(std::max<std::size_t>(blockBytes, 1)),
      buffer_(static_cast<std::uint8_t*>(std::aligned_alloc(
          kBlockOffset,
          (kBlockOffset + blockBytes_ + kBlockOffset - 1) / kBlockOffset * kBlockOffset))) {
    if (!buffer_) {
        throw platform::OutOfMemoryError();
    }
    // Again for what was opened: the path may name something else by now.
    RefuseUnscannableFile(path, file_.Kind());
    if (Done()) {
        finder_.Finish(Size());
    }
}

void ContainerReader::ReadBlock() {
    if (Done()) {
        return;
    }
    if (file_.SkipHole() > 0) {
        finder_.SkipZeros(file_.Position());
        overlap_ = 0;
    } else {
        std::uint8_t* const block = buffer_.get() + kBlockOffset;
        const std::int64_t at = file_.Position() - static_cast<std::int64_t>(overlap_);
        const std::size_t got = file_.Read(block, blockBytes_);
        finder_.Advance(std::span<const std::uint8_t>(block - overlap_, overlap_ + got), at);
        // The block's last bytes go in front of the next one.
        const std::size_t kept = std::min(overlap_ + got, StreamFinder::kOverlapBytes);
        std::memmove(block - kept, block + got - kept, kept);
        overlap_ = kept;
    }
    if (Done()) {
        finder_.Finish(Size());
    }
}

void ContainerReader::FreeBlock::operator()(std::uint8_t* block) const {
    std::free(block);
}

}  // namespace catalogue
