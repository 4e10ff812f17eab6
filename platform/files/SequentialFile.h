#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files/FileHandle.h"
#include "platform/files/FileRoutines.h"

namespace platform {

// A file read once, front to back, in pieces that the caller looks at and lets go: as much of
// it as it held when it was opened (Size()), never more, so that a file that keeps growing is
// still read to an end. Holes of a sparse file are passed over without reading them. The fault
// seam (platform/files/FileFaultSeam.h) may make its open and its reads fail, as for
// MemoryStream.
class SequentialFile {
  public:
    // Opens path for reading. A named pipe is opened without waiting for a writer, so the open
    // returns at once whatever stands at path; Kind() then tells what was opened, and the
    // caller decides whether to read it. Throws FileOpenError with the system's reason
    // ("Is a directory" for a directory).
    explicit SequentialFile(const std::string& path);

    FileKind Kind() const { return kind_; }
    // The open file, for reading parts of it at offsets of their own (ReadAt) beside the reading
    // front to back.
    const FileHandle& Handle() const { return file_; }
    // The size when opened; 0 for anything but a regular file.
    std::int64_t Size() const { return size_; }
    // The offset of the next byte to read.
    std::int64_t Position() const { return position_; }
    bool AtEnd() const { return position_ >= size_; }

    // When the next bytes lie in a hole, moves past the hole (up to Size() at most) and says how
    // many zero bytes it passed over; otherwise 0. A file system without holes has none.
    std::int64_t SkipHole();

    // Reads length bytes from Position() into destination, and says how many; fewer only when a
    // hole or Size() comes first, 0 only at Size(). Throws StreamReadError when the system
    // reports a failure or the file has become shorter than Size().
    std::size_t Read(std::uint8_t* destination, std::size_t length);

  private:
    std::string path_;
    FileHandle file_;
    FileKind kind_;
    std::int64_t size_ = 0;
    std::int64_t position_ = 0;
    // Where the bytes that Read may deliver before the next hole end; Position() when the next
    // bytes may lie in a hole that SkipHole has not looked for yet.
    std::int64_t dataEnd_ = 0;
    // Bytes that the fault seam lets this file deliver in all (negative: no limit), and those
    // delivered so far.
    std::int64_t readLimit_;
    std::int64_t delivered_ = 0;
};

}  // namespace platform
