#include "convert/StreamCopier.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"

namespace convert {

namespace {

// The buffer's size: large enough that the system calls cost little beside the copying.
constexpr std::size_t kCopyBufferBytes = 256 * 1024;

// Writes all of bytes to fd; false when the system refuses or takes none.
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

StreamCopier::StreamCopier(const std::string& containerPath)
    : container_(platform::OpenForReading(containerPath)) {}

bool StreamCopier::CopyTo(std::int64_t start, std::int64_t end, const std::string& target,
                          const std::function<bool()>& stop) {
    // Private to the user: a stream copied for the converter is nobody else's business, and an
    // extracted one gets its final permissions when it is put in place.
    platform::FileHandle out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.Get() < 0) {
        throw platform::FileCreateError(target, errno);
    }
    bool stopped = false;
    try {
        CopyPieces(out.Get(), start, end, stop, stopped);
        if (!out.Close() && !stopped) {
            throw platform::StreamWriteError();
        }
    } catch (...) {
        platform::DeleteFile(target);
        throw;
    }
    if (stopped) {
        platform::DeleteFile(target);
        return false;
    }
    return true;
}

void StreamCopier::CopyPieces(int targetFd, std::int64_t start, std::int64_t end,
                              const std::function<bool()>& stop, bool& stopped) {
    buffer_.resize(kCopyBufferBytes);
    for (std::int64_t at = start; at < end;) {
        if (stop && stop()) {
            stopped = true;
            return;
        }
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(end - at, std::ssize(buffer_)));
        const ssize_t got = ::pread(container_.Get(), buffer_.data(), want, at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            throw platform::StreamReadError();
        }
        if (!WriteAll(targetFd, buffer_.data(), static_cast<std::size_t>(got))) {
            throw platform::StreamWriteError();
        }
        at += got;
    }
}

}  // namespace convert
