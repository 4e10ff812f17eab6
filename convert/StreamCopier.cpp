#include "convert/StreamCopier.h"

#include <algorithm>
#include <cerrno>

#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"

namespace convert {

namespace {

// Private to the user: a stream copied for the converter is nobody else's business, and an
// extracted one gets its final permissions when it is put in place.
constexpr unsigned kPrivateFileMode = 0600;

}  // namespace

StreamCopier::StreamCopier(const std::string& containerPath)
    : container_(platform::OpenForReading(containerPath)) {}

bool StreamCopier::CopyTo(std::int64_t start, std::int64_t end, const std::string& target,
                          const std::function<bool()>& stop) {
    // A copy that stops is dropped, which removes its target.
    return Begin(start, end, target)->Continue(stop);
}

std::unique_ptr<StreamCopy> StreamCopier::Begin(std::int64_t start, std::int64_t end,
                                                const std::string& target) {
    return std::unique_ptr<StreamCopy>(new StreamCopy(container_, start, end, known_, target));
}

StreamCopy::StreamCopy(const platform::FileHandle& container, std::int64_t start, std::int64_t end,
                       platform::RangeCopy::KnownData& known, std::string target)
    : target_(std::move(target)),
      // A short stream needs no more than its own length of buffer.
      buffer_(static_cast<std::size_t>(std::clamp<std::int64_t>(
          end - start, 1, static_cast<std::int64_t>(platform::kCopyBufferBytes)))),
      copy_(container, start, end, buffer_, &known),
      out_(platform::CreateNewFile(target_, kPrivateFileMode)) {}

StreamCopy::~StreamCopy() {
    if (!complete_) {
        out_.Close();
        platform::DeleteFile(target_);
    }
}

bool StreamCopy::Continue(const std::function<bool()>& pause) {
    if (complete_) {
        return true;
    }
    try {
        while (copy_.ReadPiece()) {
            copy_.WritePiece(out_);
            if (pause && pause()) {
                return false;
            }
        }
        copy_.Finish(out_);
        // Some file systems report a failed write only when the file is closed.
        if (!out_.Close()) {
            throw platform::StreamWriteError(errno);
        }
    } catch (...) {
        out_.Close();
        platform::DeleteFile(target_);
        complete_ = true;  // nothing is left to remove
        throw;
    }
    complete_ = true;
    return true;
}

}  // namespace convert
