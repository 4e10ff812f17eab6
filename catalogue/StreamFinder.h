#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "catalogue/StreamMarkers.h"

namespace catalogue {

// One stream as the scan lists it: the offset of the "S" of its "SCHl" and its exclusive end.
struct FoundStream {
    std::int64_t start;
    std::int64_t end;
    bool operator==(const FoundStream&) const = default;
};

// Finds the streams of a container by the rule "from position P, take the next start marker s;
// its end e is just past the next end pattern whose first byte lies at or after s + 4, or the
// end of the container when none follows; go on from e". It works on the container block by
// block as it is read, and looks at every byte about once, while the block is in the cache.
// It keeps nothing of the bytes; the streams it found wait in file order until they are taken.
class StreamFinder {
  public:
    // How many bytes of the block before a block must come again at its front, so that a marker
    // that crosses the border between the two is found.
    static constexpr std::size_t kOverlapBytes = kEndPattern.size() - 1;

    // Searches bytes, the container's bytes from offset at on. Blocks come in file order, each
    // beginning where the one before it ended, less kOverlapBytes at most (or at 0).
    void Advance(std::span<const std::uint8_t> bytes, std::int64_t at);

    // The container's bytes from where the last block ended up to offset to are all zeros,
    // which no marker holds, so no marker lies across them; the next block begins at to.
    void SkipZeros(std::int64_t to);

    // The container ends at containerSize: a stream still waiting for its end runs to there.
    void Finish(std::int64_t containerSize);

    // Every start marker that lies wholly below this offset has been found, and its stream is
    // complete: it waits to be taken, or has been taken.
    std::int64_t Settled() const;

    // The next stream found, when its start marker lies wholly below limit.
    std::optional<FoundStream> TakeStreamBelow(std::int64_t limit);

    // The next stream found, whatever its place.
    std::optional<FoundStream> TakeStream();

  private:
    bool lookingForEnd_ = false;
    bool finished_ = false;
    // Where the next search begins: no marker of the kind sought begins before it.
    std::int64_t from_ = 0;
    // The start of the stream that waits for its end.
    std::int64_t pendingStart_ = 0;
    std::deque<FoundStream> found_;
};

}  // namespace catalogue
