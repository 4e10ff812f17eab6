#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bench {

// Writes a benchmark's container file without ever holding it in memory. Appended bytes go out
// one after the other, small pieces gathered into writes of up to 64 KiB; bytes written at an
// offset leave what lies between them unwritten, a hole that takes no room on disk and reads as
// zeros, so that a container of a gigabyte with a few megabytes of streams costs those megabytes.
// For example:
//
//   bench::ContainerWriter out(path);
//   out.SetLength(std::int64_t{1} << 30);  // a hole of 1 GiB
//   out.WriteAt(offset, stream);
//   out.Close();
//
// Every failure throws std::runtime_error with the file's name and the system's reason.
class ContainerWriter {
  public:
    // Creates the file, or empties it.
    explicit ContainerWriter(std::string path);
    // Closes the file if Close() has not; a failure there is not reported.
    ~ContainerWriter();
    ContainerWriter(const ContainerWriter&) = delete;
    ContainerWriter& operator=(const ContainerWriter&) = delete;

    // Adds bytes after those appended before (from the start of the file at first).
    void Append(std::string_view bytes);
    // Writes bytes at the offset, wherever the appended bytes end.
    void WriteAt(std::int64_t offset, std::string_view bytes);
    // Makes the file that long: a longer file ends in a hole, a shorter one loses its end.
    void SetLength(std::int64_t length);
    // Writes out what is appended and closes the file.
    void Close();

    // How many bytes have been appended.
    std::int64_t Appended() const { return appended_; }

  private:
    void Flush();
    [[noreturn]] void Fail(const char* what) const;

    std::string path_;
    int fd_ = -1;
    std::string pending_;  // the last appended bytes, not yet written, less than 64 KiB
    std::int64_t appended_ = 0;
};

}  // namespace bench
