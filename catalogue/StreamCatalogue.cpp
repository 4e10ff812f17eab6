#include "catalogue/StreamCatalogue.h"

namespace catalogue {

void StreamCatalogue::Reset(const std::string& containerPath) {
    containerPath_ = containerPath;
    // Fresh vectors: clearing would keep the memory of a long list.
    starts_ = std::vector<std::int64_t>();
    ends_ = std::vector<std::int64_t>();
}

void StreamCatalogue::Add(std::int64_t start, std::int64_t end) {
    starts_.push_back(start);
    // Should the second push fail for want of memory, the first is taken back: the counts stay
    // the same.
    try {
        ends_.push_back(end);
    } catch (...) {
        starts_.pop_back();
        throw;
    }
}

void StreamCatalogue::ClearStreams() {
    starts_.clear();
    ends_.clear();
}

}  // namespace catalogue
