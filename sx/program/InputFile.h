#pragma once

// The converter's input file as a byte source.

#include <cstdio>
#include <filesystem>
#include <string>

#include "sx/ByteSource.h"

namespace sx {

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
