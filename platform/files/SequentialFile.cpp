#include "platform/files/SequentialFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/files/Errors.h"
#include "platform/files/FileFaultSeam.h"

namespace platform {
namespace {

constexpr std::int64_t kNoEnd = std::numeric_limits<std::int64_t>::max();

}  // namespace

SequentialFile::SequentialFile(const std::string& path)
    : path_(path), file_(OpenForReading(path, O_NONBLOCK)), readLimit_(ReadLimitFor(path)) {
    struct stat info {};
    if (::fstat(file_.Get(), &info) != 0) {
        throw FileOpenError(path, errno);
    }
    kind_ = KindOfMode(info.st_mode);
    if (kind_ != FileKind::Regular) {
        return;
    }
    size_ = static_cast<std::int64_t>(info.st_size);
    // Reads of a regular file never wait, but a file system with mandatory locks would refuse
    // them with EAGAIN while the flag is set.
    const int flags = ::fcntl(file_.Get(), F_GETFL);
    if (flags >= 0) {
        ::fcntl(file_.Get(), F_SETFL, flags & ~O_NONBLOCK);
    }
    // Only a hint, for a larger read-ahead.
    ::posix_fadvise(file_.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

std::int64_t SequentialFile::SkipHole() {
    if (position_ < dataEnd_ || AtEnd()) {
        return 0;
    }
    const off_t data = ::lseek(file_.Get(), position_, SEEK_DATA);
    if (data < 0) {
        struct stat info {};
        if (errno == ENXIO && ::fstat(file_.Get(), &info) == 0 && info.st_size >= size_) {
            // No data from here to the end of the file: the rest is one hole.
            const std::int64_t skipped = size_ - position_;
            position_ = size_;
            return skipped;
        }
        // A file system that cannot tell, or a file that has become shorter, which Read then
        // reports: read on as if it were all data.
        dataEnd_ = kNoEnd;
        return 0;
    }
    const std::int64_t skipped = std::min<std::int64_t>(data, size_) - position_;
    position_ += skipped;
    const off_t hole = ::lseek(file_.Get(), position_, SEEK_HOLE);
    dataEnd_ = hole > position_ ? static_cast<std::int64_t>(hole) : kNoEnd;
    return skipped;
}

std::size_t SequentialFile::Read(std::uint8_t* destination, std::size_t length) {
    // A hole that SkipHole has not looked for yet does not stop the read: it reads as zeros.
    const std::int64_t beforeHole = dataEnd_ > position_ ? dataEnd_ - position_ : kNoEnd;
    const std::int64_t ask =
        std::min({static_cast<std::int64_t>(length), size_ - position_, beforeHole});
    if (ask <= 0) {
        return 0;
    }
    // A read that reaches past the fault seam's limit fails as a whole, as a read over a bad
    // place of a disk does.
    if (readLimit_ >= 0 && delivered_ + ask > readLimit_) {
        throw StreamReadError();
    }
    std::int64_t done = 0;
    while (done < ask) {
        const ssize_t got = ::pread(file_.Get(), destination + done,
                                    static_cast<std::size_t>(ask - done), position_);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Nothing where Size() promised more bytes: the file has become shorter since it was
        // opened.
        if (got <= 0) {
            throw StreamReadError();
        }
        position_ += got;
        delivered_ += got;
        done += got;
    }
    return static_cast<std::size_t>(done);
}

}  // namespace platform
