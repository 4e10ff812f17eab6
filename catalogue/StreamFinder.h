#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "catalogue/StreamMarkers.h"

namespace catalogue {

// One stream as the scan lists it: the offset of the "S" of its "SCHl" (or of its language
// track's "SH" header block) and its exclusive end.
struct FoundStream {
    std::int64_t start;
    std::int64_t end;
    bool operator==(const FoundStream&) const = default;
};

// Finds the streams of a container by the rule "from position P, take the next start marker s;
// its end e is just past the next end pattern whose first byte lies at or after s + 4, or the
// end of the container when none follows; go on from e". The same rule, on its own, finds the
// language tracks of each language: from P, the next header block of that language that looks
// like one, ended by the next "SE", code, 0x08 at or after its start + 4. A header block looks
// like one when its size field, read in the byte order that the converter chooses for it, lies
// between 8 and 0xFFFFF and leaves room for the header's first four bytes, and its payload begins
// with "PT", "GSTR" or "PATl", there or after one leading 32-bit field: so text such as "SHOW" or
// "SHIP" is no track. So the default streams never overlap one another, nor the tracks of one
// language, while tracks of other languages and default streams may lie across each other, as they
// do when a movie interleaves its audio. The streams and tracks come out in the order of their
// starts.
//
// It works on the container block by block as it is read, and looks at every byte about once,
// while the block is in the cache, with one search for the first two bytes of every marker. It
// keeps nothing of the bytes but the last few; the streams it found wait in the order of their
// starts until they are taken, each once its end is known. So the streams that begin inside a
// track whose end is still to come wait for that end, 16 bytes each (all the rest of a file's,
// behind a track that its end cuts off); the rows they become take more than that anyway.
class StreamFinder {
  public:
    // The most bytes from a marker's first byte that tell what it is: a track's header block is
    // told by its id, its size field and the first 8 bytes of its payload.
    static constexpr std::size_t kLookBytes = 16;

    // How many bytes of the block before a block must come again at its front, so that a marker
    // that crosses the border between the two is found.
    static constexpr std::size_t kOverlapBytes = kLookBytes - 1;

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
    std::optional<FoundStream> TakeStream() {
        if (rows_.empty() || rows_.front().end == kOpen) {
            return std::nullopt;
        }
        const Row row = rows_.front();
        rows_.pop_front();
        ++firstRow_;
        return FoundStream{row.start, row.end};
    }

    // True while streams found wait to be taken, or for their end.
    bool HoldsStreams() const { return !rows_.empty(); }

  private:
    // One search by the rule: the default streams', or one language's.
    struct Search {
        bool lookingForEnd = false;
        // Where the next marker of the kind sought may begin.
        std::int64_t from = 0;
        // The number of the row that waits for its end.
        std::uint64_t row = 0;
    };
    // A stream found, in the order of the starts; its end is kOpen until it is found.
    struct Row {
        std::int64_t start;
        std::int64_t end;
    };
    static constexpr std::int64_t kOpen = -1;

    // Looks at the candidates from scanned_ on in bytes, which hold the container from offset
    // at. When final, no bytes follow: what the missing bytes would decide is no marker.
    void Look(std::span<const std::uint8_t> bytes, std::int64_t at, bool final);
    // Acts on the marker candidate at offset (its first two bytes are "S" and a role letter),
    // with available bytes from it at candidate. False when the bytes do not yet decide.
    bool Consider(const std::uint8_t* candidate, std::size_t available, std::int64_t offset,
                  bool final);
    void Open(Search& search, std::int64_t start);
    void Close(Search& search, std::int64_t end);
    // Looks at the bytes of the last block's end that candidates still wait on, followed by
    // zeros bytes of zeros, or by nothing when none are given.
    void LookAtTail(std::size_t zeros, bool final);

    Search default_;
    std::array<Search, kLanguageCodes> languages_{};
    // Every candidate that begins below this offset has been looked at.
    std::int64_t scanned_ = 0;
    bool finished_ = false;

    std::deque<Row> rows_;
    // The number of rows_.front(): how many rows have been taken.
    std::uint64_t firstRow_ = 0;
    // How many rows wait for their end, and the number of the first of them.
    std::uint64_t openRows_ = 0;
    std::uint64_t firstOpenRow_ = 0;

    // The last bytes of the last block, for what the bytes after a hole decide.
    std::array<std::uint8_t, kOverlapBytes> tail_{};
    std::size_t tailBytes_ = 0;
    std::int64_t tailEnd_ = 0;
};

}  // namespace catalogue
