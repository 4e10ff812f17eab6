#pragma once

// The file that keeps a loop body too long for memory (sx/FrameStore.h): an unnamed temporary
// file, so that nothing of it is left however the converter ends. It is made in the output's
// directory, where the output itself needs the room anyway, or else in the system's temporary
// folder ($TMPDIR, else /tmp).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sx/FrameStore.h"

namespace sx {

class SpillFile final : public FrameStore {
  public:
    // Opens the file; on failure, and on any later failure to write or read it, `errorText`
    // gets the system's reason.
    SpillFile(const std::filesystem::path& directory, std::string& errorText);
    ~SpillFile() override;
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    bool Append(const std::int16_t* samples, std::size_t count) override;
    bool Read(std::uint64_t at, std::int16_t* out, std::size_t count) override;

  private:
    bool Flush();
    bool Fail(int error);

    int fd_ = -1;
    std::uint64_t bytes_ = 0;  // written to the file
    std::vector<std::int16_t> pending_;
    std::string& errorText_;
};

}  // namespace sx
