#pragma once

// Where a looped stream's decoded loop body is kept for its repeats: appended once as it is
// decoded, then read back as often as the output plays it. The body is kept in memory up to a
// bound; a longer one goes to a temporary file (sx/program/SpillFile.h), so that the memory a
// conversion needs never grows beyond that bound whatever the loop's length.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sx {

// The most bytes of a loop body kept in memory: ten minutes of 48 kHz stereo.
inline constexpr std::uint64_t kLoopBodyMemoryBytes = 10ULL * 60 * 48000 * 2 * 2;

class FrameStore {
  public:
    virtual ~FrameStore() = default;
    // Appends `count` samples (whole interleaved frames).
    virtual bool Append(const std::int16_t* samples, std::size_t count) = 0;
    // Copies `count` samples from the sample `at` of those appended into `out`; false when they
    // cannot be read (or were never appended).
    virtual bool Read(std::uint64_t at, std::int16_t* out, std::size_t count) = 0;
};

class MemoryFrameStore final : public FrameStore {
  public:
    // `expected`: the samples that will be appended, reserved at once.
    explicit MemoryFrameStore(std::size_t expected = 0) { samples_.reserve(expected); }
    bool Append(const std::int16_t* samples, std::size_t count) override;
    bool Read(std::uint64_t at, std::int16_t* out, std::size_t count) override;

  private:
    std::vector<std::int16_t> samples_;
};

}  // namespace sx
