#include "convert/StreamCopier.h"

#include <cerrno>

#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"
#include "platform/files/RangeCopy.h"

namespace convert {

StreamCopier::StreamCopier(const std::string& containerPath)
    : container_(platform::OpenForReading(containerPath)) {}

bool StreamCopier::CopyTo(std::int64_t start, std::int64_t end, const std::string& target,
                          const std::function<bool()>& stop) {
    // Private to the user: a stream copied for the converter is nobody else's business, and an
    // extracted one gets its final permissions when it is put in place.
    constexpr unsigned kPrivateFileMode = 0600;
    buffer_.resize(platform::kCopyBufferBytes);
    platform::RangeCopy copy(container_, start, end, buffer_);
    platform::FileHandle out = platform::CreateNewFile(target, kPrivateFileMode);
    bool stopped = false;
    try {
        while (!stopped && copy.ReadPiece()) {
            copy.WritePiece(out);
            stopped = stop && stop();
        }
        if (!stopped) {
            copy.Finish(out);
        }
        if (!out.Close() && !stopped) {
            throw platform::StreamWriteError(errno);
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

}  // namespace convert
