#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/FileHandle.h"
#include "platform/files/RangeCopy.h"

namespace convert {

class StreamCopy;

// Copies streams of one container into files of their own, piece by piece through a buffer of at
// most a fixed size, so that neither the container nor a whole stream is ever held in memory; the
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

    // The same copy, made in steps between a caller's other work (StreamCopy::Continue). Creates
    // target at once; throws as CopyTo does.
    std::unique_ptr<StreamCopy> Begin(std::int64_t start, std::int64_t end,
                                      const std::string& target);

  private:
    platform::FileHandle container_;
    platform::RangeCopy::KnownData known_;  // where the container's data lies, as found so far
};

// One stream's copy, made piece by piece: Continue copies until the copy is complete or its
// caller asks for a pause. A copy that is dropped before it is complete removes its target.
class StreamCopy {
  public:
    ~StreamCopy();
    StreamCopy(const StreamCopy&) = delete;
    StreamCopy& operator=(const StreamCopy&) = delete;

    // Copies piece after piece; true once the whole stream is in the target, which is closed
    // then; false when pause answered true after a piece (call again to go on). Throws as
    // StreamCopier::CopyTo does, with the target removed.
    bool Continue(const std::function<bool()>& pause);

  private:
    friend class StreamCopier;
    StreamCopy(const platform::FileHandle& container, std::int64_t start, std::int64_t end,
               platform::RangeCopy::KnownData& known, std::string target);

    std::string target_;
    std::vector<std::uint8_t> buffer_;
    platform::RangeCopy copy_;
    platform::FileHandle out_;
    bool complete_ = false;
};

}  // namespace convert
