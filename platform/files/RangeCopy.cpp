#include "platform/files/RangeCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/Errors.h"

namespace platform {

RangeCopy::RangeCopy(const FileHandle& source, std::int64_t start, std::int64_t end,
                     std::span<std::uint8_t> buffer, KnownData* known, std::int64_t readLimit,
                     std::int64_t writeLimit)
    : source_(source),
      start_(start),
      end_(end),
      buffer_(buffer),
      known_(known),
      readLimit_(readLimit),
      writeLimit_(writeLimit),
      at_(start),
      dataEnd_(start) {
    struct stat info {};
    // A range past the source's end is refused before anything is copied. Only a regular file
    // tells its size; anything else shows its end when it is read.
    if (start < 0 || end < start || buffer.empty() || ::fstat(source.Get(), &info) != 0 ||
        (S_ISREG(info.st_mode) && info.st_size < end)) {
        throw StreamReadError();
    }
}

bool RangeCopy::ReadPiece() {
    pieceBytes_ = 0;
    if (at_ >= end_) {
        return false;
    }
    if (at_ >= dataEnd_ && known_ != nullptr && at_ >= known_->from && at_ < known_->to) {
        dataEnd_ = std::min(known_->to, end_);
    }
    if (at_ >= dataEnd_) {
        // Where the next data begins and where it ends; a file system that cannot tell has no
        // holes to pass over. No data up to the end (ENXIO): the rest of the range is a hole.
        const off_t data = ::lseek(source_.Get(), at_, SEEK_DATA);
        if (data < 0 && errno == ENXIO) {
            at_ = end_;
            return false;
        }
        at_ = data < 0 ? at_ : std::min<std::int64_t>(data, end_);
        if (at_ >= end_) {
            return false;
        }
        const off_t hole = data < 0 ? -1 : ::lseek(source_.Get(), at_, SEEK_HOLE);
        dataEnd_ = hole > at_ ? std::min<std::int64_t>(hole, end_) : end_;
        if (known_ != nullptr && hole > at_) {
            *known_ = {at_, hole};
        }
    }
    const auto ask = static_cast<std::size_t>(
        std::min<std::int64_t>(dataEnd_ - at_, static_cast<std::int64_t>(buffer_.size())));
    // A read that reaches past the fault table's limit fails as a whole, as a read over a bad
    // place of a disk does.
    if (readLimit_ >= 0 && delivered_ + static_cast<std::int64_t>(ask) > readLimit_) {
        throw StreamReadError();
    }
    while (pieceBytes_ < ask) {
        const ssize_t got = ::pread(source_.Get(), buffer_.data() + pieceBytes_, ask - pieceBytes_,
                                    at_ + static_cast<off_t>(pieceBytes_));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Nothing where the range promised bytes: the source has become shorter.
        if (got <= 0) {
            throw StreamReadError();
        }
        pieceBytes_ += static_cast<std::size_t>(got);
    }
    pieceAt_ = at_;
    at_ += static_cast<std::int64_t>(pieceBytes_);
    delivered_ += static_cast<std::int64_t>(pieceBytes_);
    return true;
}

void RangeCopy::WritePiece(const FileHandle& target) {
    std::size_t done = 0;
    while (done < pieceBytes_) {
        std::size_t ask = pieceBytes_ - done;
        if (writeLimit_ >= 0) {
            ask = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(ask), writeLimit_ - written_));
            if (ask == 0) {
                throw StreamWriteError(ENOSPC);
            }
        }
        const ssize_t written = ::pwrite(target.Get(), buffer_.data() + done, ask,
                                         pieceAt_ - start_ + static_cast<off_t>(done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that takes nothing without an error has met the end of the room.
            throw StreamWriteError(written < 0 ? errno : ENOSPC);
        }
        done += static_cast<std::size_t>(written);
        written_ += written;
    }
}

void RangeCopy::Finish(const FileHandle& target) {
    struct stat info {};
    if (::fstat(target.Get(), &info) != 0) {
        throw StreamWriteError(errno);
    }
    if (S_ISREG(info.st_mode) && ::ftruncate(target.Get(), end_ - start_) != 0) {
        throw StreamWriteError(errno);
    }
}

}  // namespace platform
