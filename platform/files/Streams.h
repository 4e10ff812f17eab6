#pragma once

// The file layer's bytes: a file, or a range of one, read into memory and written out whole.
// Every failure is a platform::Error with the text the user sees (Errors.h).
//
//   platform::MemoryStream head;
//   head.LoadRangeFromFile(containerPath, start, 4096);  // FileOpenError, StreamReadError
//   if (head.Size() >= 4 && std::memcmp(head.Data(), "SCHl", 4) == 0) {
//       head.SaveToFile(target);                           // FileCreateError, StreamWriteError
//   }

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class FileHandle;

// A block of bytes read from or to be written to a file. The fault seam
// (platform/files/FileFaultSeam.h) may make its opens, reads and writes fail. Storage is left
// uninitialised on purpose: a stream of a gigabyte is loaded whole, and zero-filling it first
// would cost as much again as the read.
class MemoryStream {
  public:
    MemoryStream() = default;

    const std::uint8_t* Data() const { return data_.get(); }
    std::uint8_t* Data() { return data_.get(); }
    std::int64_t Size() const { return size_; }

    // Reads the whole file. Throws FileOpenError, StreamReadError or OutOfMemoryError.
    void LoadFromFile(const std::string& path);

    // Reads length bytes starting at offset. A range that runs past the end of the file is a
    // StreamReadError. Also throws FileOpenError and OutOfMemoryError.
    void LoadRangeFromFile(const std::string& path, std::int64_t offset, std::int64_t length);

    // Reads length bytes starting at offset of a file that is open already. A range that runs
    // past the end of the file is a StreamReadError. Also throws OutOfMemoryError.
    void LoadRange(const FileHandle& file, std::int64_t offset, std::int64_t length);

    // Creates (or empties) the file and writes every byte. Throws FileCreateError when the
    // file cannot be created or emptied, StreamWriteError when a write falls short.
    void SaveToFile(const std::string& path) const;

    // Drops the current contents and holds size uninitialised bytes; OutOfMemoryError on failure.
    void SetSize(std::int64_t size);
    void Clear();

  private:
    void LoadRange(int fd, std::int64_t offset, std::int64_t length, std::int64_t readLimit);

    struct FreeBlock {
        void operator()(std::uint8_t* block) const;
    };

    std::unique_ptr<std::uint8_t[], FreeBlock> data_;
    std::int64_t size_ = 0;
};

}  // namespace platform
