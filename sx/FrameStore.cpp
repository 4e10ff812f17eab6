/*
 * Keeps the loop body as one growing vector of samples, appended to at its end and copied from by
 * sample index.
 */
#include "sx/FrameStore.h"

#include <algorithm>

namespace sx {

bool MemoryFrameStore::Append(const std::int16_t* samples, std::size_t count) {
    samples_.insert(samples_.end(), samples, samples + count);
    return true;
}

bool MemoryFrameStore::Read(std::uint64_t at, std::int16_t* out, std::size_t count) {
    // Checked without computing at + count, which could overflow.
    if (at > samples_.size() || count > samples_.size() - at) {
        return false;
    }
    std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(at), count, out);
    return true;
}

}  // namespace sx
