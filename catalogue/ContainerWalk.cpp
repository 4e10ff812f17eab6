#include "catalogue/ContainerWalk.h"

#include <algorithm>

#include "catalogue/StreamMarkers.h"

namespace catalogue {

std::int64_t ContainerWalk::NextWindowEnd() const {
    return position_ + std::min(kScanChunkSize, size_ - position_);
}

bool ContainerWalk::MovePastEmptyWindow() {
    if (Done()) {
        return false;
    }
    // A window that does not reach the end is a full one, so this still moves P forward.
    position_ -= static_cast<std::int64_t>(kStartPattern.size()) - 1;
    return true;
}

}  // namespace catalogue
