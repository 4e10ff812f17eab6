#pragma once

#include <cstdint>

namespace catalogue {

// Where the progress indicator stands during a scan. Its range is 1 to the container's size in
// bytes, and its position the read position, as long as the size fits the indicator's 32-bit
// range; a larger container has every figure divided by the same whole number, so that the
// indicator still moves evenly from start to end.
class ScanProgress {
  public:
    static constexpr std::int32_t kMinimum = 1;

    explicit ScanProgress(std::int64_t containerSize);

    // The range's maximum; an empty container keeps a range of one, so that it is listed as
    // holding no stream rather than refused by the indicator.
    std::int32_t Maximum() const { return maximum_; }

    // The position for a read position between 0 and the container's size.
    std::int32_t At(std::int64_t position) const {
        return static_cast<std::int32_t>(position / divisor_);
    }

  private:
    std::int64_t divisor_;
    std::int32_t maximum_;
};

}  // namespace catalogue
