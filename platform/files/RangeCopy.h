#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/files/FileHandle.h"

namespace platform {

// A buffer size for copies: large enough that the system calls cost little beside the copying.
inline constexpr std::size_t kCopyBufferBytes = 256 * 1024;

// Copies a range of one open file to the start of another, piece by piece through the caller's
// buffer, so that neither is ever held in memory. The holes of a sparse source stay holes in the
// target: a stream that spans a gigabyte of nothing costs what its data costs, in time and on
// disk. Reading and writing are separate steps, so that a caller can read the first piece before
// it touches the target.
//
//   RangeCopy copy(container, start, end, buffer);
//   while (copy.ReadPiece()) {
//       copy.WritePiece(target);
//   }
//   copy.Finish(target);  // the target's length is the range's, also where it ends in a hole
class RangeCopy {
  public:
    // Where a source's data lies, as far as copies have found out: the bytes [from, to) hold no
    // hole. Copies of many ranges of one source share it, so that each asks the system only
    // about what none before it has looked at: a file system may walk the whole rest of the file
    // to find its next hole (tmpfs does, page by page), which for every stream of a container of
    // thousands would cost more than the copies.
    struct KnownData {
        std::int64_t from = 0;
        std::int64_t to = 0;
    };

    // Copies the bytes [start, end) of source. known, when given, is what copies of the same
    // source have found out, and learns what this one does. readLimit and writeLimit are how
    // many bytes the fault seam (platform/files/FileFaultSeam.h) lets the source deliver and the
    // target take (negative: no limit). Throws StreamReadError when the range does not lie
    // within the source as it is now.
    RangeCopy(const FileHandle& source, std::int64_t start, std::int64_t end,
              std::span<std::uint8_t> buffer, KnownData* known = nullptr,
              std::int64_t readLimit = -1, std::int64_t writeLimit = -1);

    // Passes over a hole, if one comes next, and reads the next piece of data into the buffer.
    // False once the whole range is read. Throws StreamReadError when a read fails or the source
    // has become shorter than the range.
    bool ReadPiece();

    // Writes the piece just read to target, at its place in the range. Throws StreamWriteError
    // with the system's reason.
    void WritePiece(const FileHandle& target);

    // Gives target the range's length: a hole at the range's end stays one. Only for a regular
    // file; anything else (a device) has no length to give. Throws StreamWriteError.
    void Finish(const FileHandle& target);

    // How far the range is read: the source's offset up to which every byte is read or passed
    // over.
    std::int64_t Position() const { return at_; }

  private:
    const FileHandle& source_;
    std::int64_t start_;
    std::int64_t end_;
    std::span<std::uint8_t> buffer_;
    KnownData* known_;
    std::int64_t readLimit_;
    std::int64_t writeLimit_;
    std::int64_t at_;
    // Where the data that begins at at_ ends: the next hole, or end_.
    std::int64_t dataEnd_;
    std::int64_t pieceAt_ = 0;  // the source offset of the piece in the buffer
    std::size_t pieceBytes_ = 0;
    std::int64_t delivered_ = 0;
    std::int64_t written_ = 0;
};

}  // namespace platform
