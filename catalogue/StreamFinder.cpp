#include "catalogue/StreamFinder.h"

#include <algorithm>
#include <limits>

#include "catalogue/PatternSearch.h"

namespace catalogue {

void StreamFinder::Advance(std::span<const std::uint8_t> bytes, std::int64_t at) {
    const std::uint8_t* const begin = bytes.data();
    const std::uint8_t* const end = begin + bytes.size();
    const std::int64_t blockEnd = at + static_cast<std::int64_t>(bytes.size());
    for (;;) {
        const std::span<const std::uint8_t> sought =
            lookingForEnd_ ? std::span<const std::uint8_t>(kEndPattern)
                           : std::span<const std::uint8_t>(kStartPattern);
        // The block reaches back to from_ at least (see Advance's contract).
        const std::uint8_t* const found =
            FindPattern(begin + (std::clamp(from_, at, blockEnd) - at), end, sought);
        if (found == end) {
            // A marker may still begin in the last bytes, once the rest of it arrives.
            from_ = std::max(from_, blockEnd - static_cast<std::int64_t>(sought.size()) + 1);
            return;
        }
        const std::int64_t offset = at + (found - begin);
        if (lookingForEnd_) {
            const std::int64_t streamEnd = offset + static_cast<std::int64_t>(kEndPattern.size());
            found_.push_back({pendingStart_, streamEnd});
            from_ = streamEnd;
        } else {
            pendingStart_ = offset;
            // An end pattern cannot begin inside the start marker's own four bytes.
            from_ = offset + static_cast<std::int64_t>(kStartPattern.size());
        }
        lookingForEnd_ = !lookingForEnd_;
    }
}

void StreamFinder::SkipZeros(std::int64_t to) {
    from_ = std::max(from_, to);
}

void StreamFinder::Finish(std::int64_t containerSize) {
    if (lookingForEnd_) {
        // A truncated stream: its start marker has no end pattern after it.
        found_.push_back({pendingStart_, containerSize});
        lookingForEnd_ = false;
    }
    finished_ = true;
}

std::int64_t StreamFinder::Settled() const {
    if (finished_) {
        return std::numeric_limits<std::int64_t>::max();
    }
    // Below the first place where a start marker might still begin, less the marker's length.
    const std::int64_t open = lookingForEnd_ ? pendingStart_ : from_;
    return open + static_cast<std::int64_t>(kStartPattern.size()) - 1;
}

std::optional<FoundStream> StreamFinder::TakeStreamBelow(std::int64_t limit) {
    if (found_.empty() ||
        found_.front().start + static_cast<std::int64_t>(kStartPattern.size()) > limit) {
        return std::nullopt;
    }
    return TakeStream();
}

std::optional<FoundStream> StreamFinder::TakeStream() {
    if (found_.empty()) {
        return std::nullopt;
    }
    const FoundStream stream = found_.front();
    found_.pop_front();
    return stream;
}

}  // namespace catalogue
