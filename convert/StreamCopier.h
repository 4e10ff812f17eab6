#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/FileHandle.h"

namespace convert {

// Copies streams of one container into files of their own, piece by piece through one buffer
// of a fixed size, so that neither the container nor a whole stream is ever held in memory; the
// container's holes stay holes in the copies (platform::RangeCopy). The container stays open for
// as long as the copier lives.
class StreamCopier {
  public:
    // Opens the container; throws platform::FileOpenError.
    explicit StreamCopier(const std::string& containerPath);

    // Copies the bytes [start, end) of the container into a new file at target, which must not
    // exist (the copier never writes into a file that someone else made). Between pieces it
    // asks stop, when given; once that answers true it removes target and returns false.
    // Throws platform::FileCreateError (target exists or cannot be made),
    // platform::StreamReadError (the range runs past the container's end, or a read fails) or
    // platform::StreamWriteError; a target that the copy made is removed then as well.
    bool CopyTo(std::int64_t start, std::int64_t end, const std::string& target,
                const std::function<bool()>& stop = {});

  private:
    platform::FileHandle container_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace convert
