#include "catalogue/ScanProgress.h"

#include <algorithm>
#include <limits>

namespace catalogue {
namespace {

constexpr std::int64_t kLargestValue = std::numeric_limits<std::int32_t>::max();

// The smallest whole number that brings size within the indicator's range.
std::int64_t DivisorFor(std::int64_t size) {
    return std::max<std::int64_t>(1, size / kLargestValue + (size % kLargestValue != 0 ? 1 : 0));
}

}  // namespace

ScanProgress::ScanProgress(std::int64_t containerSize)
    : divisor_(DivisorFor(containerSize)),
      maximum_(std::max(kMinimum, static_cast<std::int32_t>(containerSize / divisor_))) {}

}  // namespace catalogue
