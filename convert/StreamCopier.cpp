#include "convert/StreamCopier.h"

#include <algorithm>

#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"

namespace convert {

namespace {

// The buffer's size: large enough that the system calls cost little beside the copying.
constexpr std::size_t kCopyBufferBytes = 256 * 1024;

}  // namespace

StreamCopier::StreamCopier(const std::string& containerPath)
    : container_(platform::OpenForReading(containerPath)) {}

bool StreamCopier::CopyTo(std::int64_t start, std::int64_t end, const std::string& target,
                          const std::function<bool()>& stop) {
    // Private to the user: a stream copied for the converter is nobody else's business, and an
    // extracted one gets its final permissions when it is put in place.
    constexpr unsigned kPrivateFileMode = 0600;
    platform::FileHandle out = platform::CreateNewFile(target, kPrivateFileMode);
    bool stopped = false;
    try {
        CopyPieces(out, start, end, stop, stopped);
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

void StreamCopier::CopyPieces(const platform::FileHandle& target, std::int64_t start,
                              std::int64_t end, const std::function<bool()>& stop, bool& stopped) {
    buffer_.resize(kCopyBufferBytes);
    for (std::int64_t at = start; at < end;) {
        if (stop && stop()) {
            stopped = true;
            return;
        }
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(end - at, std::ssize(buffer_)));
        const std::size_t got = platform::ReadAt(container_, buffer_.data(), want, at);
        if (got == 0) {
            // The container ends before the stream does.
            throw platform::StreamReadError();
        }
        platform::WriteAll(target, buffer_.data(), got);
        at += static_cast<std::int64_t>(got);
    }
}

}  // namespace convert
