#pragma once

// Where the stream's bytes come from: a file or memory, read front to back in pieces of any size.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

namespace sx {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Reads up to `size` bytes into `dst` and returns how many it read; 0 means the end of the
    // input or a read failure (then Failed() is true). It may return fewer bytes than asked
    // before the end.
    virtual std::size_t Read(std::uint8_t* dst, std::size_t size) = 0;
    virtual bool Failed() const { return false; }
};

// Reads until `size` bytes are in or the source has no more; returns how many it read.
std::size_t ReadFully(ByteSource& source, std::uint8_t* dst, std::size_t size);

// Bytes in memory, handed out at most `chunk` bytes per read.
class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::span<const std::uint8_t> bytes, std::size_t chunk = SIZE_MAX)
        : bytes_(bytes), chunk_(chunk == 0 ? 1 : chunk) {}
    std::size_t Read(std::uint8_t* dst, std::size_t size) override;

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t chunk_;
    std::size_t pos_ = 0;
};

// The name that stands for standard input.
inline constexpr const char* kStandardInputName = "-";

// An input file, opened for reading on construction: a regular file, a named pipe that a
// program writes to, or standard input for the name "-" (a file, a pipe or a socket, not a
// terminal). Anything else is refused without reading from it, and nothing here waits for a
// program to start writing, so that a device or an abandoned pipe can never hold the converter.
class FileSource : public ByteSource {
  public:
    explicit FileSource(const std::filesystem::path& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    // Why the input did not open, as the end of a message line: the system's reason, or what
    // kind of file it is and why that is refused.
    const std::string& OpenError() const { return openError_; }
    // True when `other` (symbolic links followed) names the very file being read.
    bool IsSameFileAs(const std::filesystem::path& other) const;
    std::size_t Read(std::uint8_t* dst, std::size_t size) override;
    bool Failed() const override;

  private:
    void OpenNamed(const std::filesystem::path& path);
    void OpenStandardInput();
    // Takes `fd` over for reading with blocking reads; `pushedBack` is a byte read already.
    void Adopt(int fd, int pushedBack);
    void Refuse(std::string reason);
    void CloseAndRefuse(int fd, std::string reason);

    std::FILE* file_ = nullptr;
    std::string openError_;
};

}  // namespace sx
