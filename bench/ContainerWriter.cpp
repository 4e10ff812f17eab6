#include "bench/ContainerWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace bench {

namespace {

// Small appended pieces are gathered up to this size before they are written; a larger piece
// is written as it is. The buffer stays small, so that it adds nothing to the memory that a
// benchmark measures of itself or passes on to the programs it starts.
constexpr std::size_t kAppendBytes = std::size_t{64} << 10;

}  // namespace

ContainerWriter::ContainerWriter(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        Fail("create");
    }
}

ContainerWriter::~ContainerWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void ContainerWriter::Append(std::string_view bytes) {
    if (pending_.size() + bytes.size() > kAppendBytes) {
        Flush();
    }
    if (bytes.size() >= kAppendBytes) {
        WriteAt(appended_, bytes);
    } else {
        pending_.append(bytes);
    }
    appended_ += static_cast<std::int64_t>(bytes.size());
}

void ContainerWriter::WriteAt(std::int64_t offset, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd_, bytes.data(), bytes.size(), offset);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            errno = written == 0 ? EIO : errno;  // a write of nothing would never end
            Fail("write");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
}

void ContainerWriter::SetLength(std::int64_t length) {
    if (::ftruncate(fd_, length) != 0) {
        Fail("set the length of");
    }
}

void ContainerWriter::Close() {
    Flush();
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
        Fail("write");
    }
}

void ContainerWriter::Flush() {
    // The pending bytes are the last ones appended.
    WriteAt(appended_ - static_cast<std::int64_t>(pending_.size()), pending_);
    pending_.clear();
}

void ContainerWriter::Fail(const char* what) const {
    throw std::runtime_error("cannot " + std::string(what) + " the benchmark container \"" + path_ +
                             "\": " + std::strerror(errno));
}

}  // namespace bench
