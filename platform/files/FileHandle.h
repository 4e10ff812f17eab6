#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// An open file descriptor that closes itself when it goes out of scope. A negative descriptor
// (a failed open) holds nothing.
class FileHandle {
  public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle& operator=(FileHandle&&) = delete;

    int Get() const { return fd_; }

    // Closes now and says whether the system accepted it: a failed close of a file that was
    // written can mean lost data, so a writer checks it.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_;
};

// Opens path for reading, with extraFlags added to O_RDONLY | O_CLOEXEC. A directory is refused
// as the system refuses to read one. Throws FileOpenError with the system's reason, or with the
// error that the fault seam in force gives for path (platform/files/FileFaultSeam.h).
FileHandle OpenForReading(const std::string& path, int extraFlags = 0);

// Opens the directory at path, for calls that work inside it by descriptor. A failed open
// comes back as a handle that holds nothing.
FileHandle OpenFolder(const std::string& path);

// Creates a new file at path for writing, with the permission bits mode (less the umask);
// nothing must stand at path yet, so that a file someone else made is never written into.
// Throws FileCreateError with the system's reason (EACCES where the fault seam refuses new files
// in path's folder).
FileHandle CreateNewFile(const std::string& path, unsigned mode);

// Reads up to length bytes at offset into buffer and returns how many came, 0 at the file's
// end; a read that a signal interrupts is retried. Throws StreamReadError when the system fails.
std::size_t ReadAt(const FileHandle& file, std::uint8_t* buffer, std::size_t length,
                   std::int64_t offset);

// Writes all of bytes at the file's position; throws StreamWriteError when the system refuses
// or takes none (a full disk).
void WriteAll(const FileHandle& file, const std::uint8_t* bytes, std::size_t length);

}  // namespace platform
