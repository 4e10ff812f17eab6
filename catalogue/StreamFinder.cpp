#include "catalogue/StreamFinder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "catalogue/PatternSearch.h"

namespace catalogue {
namespace {

// Every marker begins with "S" and one of these: "SCHl" and "SCEl" 0x08, a track's "SH" header
// block and its "SE" end.
constexpr std::uint8_t kMarkerLead = kStartPattern[0];
constexpr std::uint8_t kDefaultRole = kStartPattern[1];
constexpr std::array<std::uint8_t, 3> kRoles = {kDefaultRole, kTrackHeaderRole, kTrackEndRole};

constexpr std::size_t kIdBytes = 4;
constexpr std::size_t kBlockHeaderBytes = 8;  // the id and the size field
// The largest block size that the converter accepts.
constexpr std::uint32_t kMaxBlockBytes = 0xFFFFF;
// A header's form is told by its first four bytes, at the payload's start or after one leading
// 32-bit field.
constexpr std::size_t kFormBytes = 4;  // the longest form
constexpr std::size_t kLeadingFieldBytes = 4;

enum class Verdict { Yes, No, Undecided };

// Whether the available bytes at at begin with pattern; undecided when they match as far as
// they go but stop short of it. With all of its bytes there, which is nearly always, the
// comparison of so few bytes of a known number compiles to a load or two.
template <std::size_t N>
Verdict Begins(const std::uint8_t* at, std::size_t available,
               const std::array<std::uint8_t, N>& pattern) {
    if (available >= N) {
        return std::memcmp(at, pattern.data(), N) == 0 ? Verdict::Yes : Verdict::No;
    }
    return std::memcmp(at, pattern.data(), available) == 0 ? Verdict::Undecided : Verdict::No;
}

// The forms a header's payload begins with: "PT" and a platform id, "GSTR", "PATl".
constexpr std::array<std::uint8_t, 2> kPatchForm = {'P', 'T'};
constexpr std::array<std::uint8_t, 4> kGenericForm = {'G', 'S', 'T', 'R'};
constexpr std::array<std::uint8_t, 4> kFixedForm = {'P', 'A', 'T', 'l'};

Verdict FormAt(const std::uint8_t* at, std::size_t available) {
    const Verdict patch = Begins(at, available, kPatchForm);
    if (patch == Verdict::Yes) {
        return Verdict::Yes;
    }
    const Verdict generic = Begins(at, available, kGenericForm);
    if (generic == Verdict::Yes) {
        return Verdict::Yes;
    }
    const Verdict fixed = Begins(at, available, kFixedForm);
    if (fixed == Verdict::Yes) {
        return Verdict::Yes;
    }
    const bool undecided =
        patch == Verdict::Undecided || generic == Verdict::Undecided || fixed == Verdict::Undecided;
    return undecided ? Verdict::Undecided : Verdict::No;
}

// A block's size field as the converter reads it: big-endian when it reads larger
// little-endian than big-endian.
std::uint32_t BlockSize(const std::uint8_t* field) {
    const std::uint32_t little =
        static_cast<std::uint32_t>(field[0]) | (static_cast<std::uint32_t>(field[1]) << 8) |
        (static_cast<std::uint32_t>(field[2]) << 16) | (static_cast<std::uint32_t>(field[3]) << 24);
    const std::uint32_t big = (static_cast<std::uint32_t>(field[0]) << 24) |
                              (static_cast<std::uint32_t>(field[1]) << 16) |
                              (static_cast<std::uint32_t>(field[2]) << 8) |
                              static_cast<std::uint32_t>(field[3]);
    return std::min(little, big);
}

// Whether the block at at, whose id is a track's header id, looks like a header block (see
// StreamFinder): at most kLookBytes decide.
Verdict LooksLikeTrackHeader(const std::uint8_t* at, std::size_t available) {
    if (available < kBlockHeaderBytes) {
        return Verdict::Undecided;
    }
    const std::uint32_t size = BlockSize(at + kIdBytes);
    if (size < kBlockHeaderBytes + kFormBytes || size > kMaxBlockBytes) {
        return Verdict::No;
    }
    const Verdict atPayload = FormAt(at + kBlockHeaderBytes, available - kBlockHeaderBytes);
    if (atPayload != Verdict::No) {
        return atPayload;
    }
    constexpr std::size_t kLaterForm = kBlockHeaderBytes + kLeadingFieldBytes;
    if (size < kLaterForm + kFormBytes) {
        return Verdict::No;
    }
    return FormAt(at + kLaterForm, available > kLaterForm ? available - kLaterForm : 0);
}

bool IsCodeLetter(std::uint8_t byte) {
    return byte >= 'A' && byte <= 'Z';
}

}  // namespace

void StreamFinder::Advance(std::span<const std::uint8_t> bytes, std::int64_t at) {
    Look(bytes, at, false);
    // The block's last bytes, for candidates that wait on the bytes after a hole.
    tailBytes_ = std::min(bytes.size(), kOverlapBytes);
    std::memcpy(tail_.data(), bytes.data() + bytes.size() - tailBytes_, tailBytes_);
    tailEnd_ = at + static_cast<std::int64_t>(bytes.size());
}

void StreamFinder::SkipZeros(std::int64_t to) {
    // The hole's first bytes decide what the last block's end left open. A hole shorter than
    // that would need the bytes after it too; file systems make no holes that short, so those
    // are taken as deciding against a marker.
    const std::int64_t hole = to - tailEnd_;
    if (hole > 0) {
        const auto zeros = static_cast<std::size_t>(std::min<std::int64_t>(hole, kLookBytes));
        LookAtTail(zeros, zeros < kLookBytes);
    }
    scanned_ = std::max(scanned_, to);
    tailBytes_ = 0;
    tailEnd_ = to;
}

void StreamFinder::Finish(std::int64_t containerSize) {
    LookAtTail(0, true);
    // What is still open is cut off by the end of the container.
    if (default_.lookingForEnd) {
        Close(default_, containerSize);
    }
    if (openRows_ > 0) {
        for (Search& search : languages_) {
            if (search.lookingForEnd) {
                Close(search, containerSize);
            }
        }
    }
    finished_ = true;
}

std::int64_t StreamFinder::Settled() const {
    if (finished_) {
        return std::numeric_limits<std::int64_t>::max();
    }
    // Below the first place where a start marker might still begin or still waits for its
    // end, less the marker's length.
    std::int64_t open = scanned_;
    if (openRows_ > 0) {
        open = std::min(open, rows_[firstOpenRow_ - firstRow_].start);
    }
    return open + static_cast<std::int64_t>(kStartPattern.size()) - 1;
}

std::optional<FoundStream> StreamFinder::TakeStreamBelow(std::int64_t limit) {
    if (rows_.empty() || rows_.front().end == kOpen ||
        rows_.front().start + static_cast<std::int64_t>(kStartPattern.size()) > limit) {
        return std::nullopt;
    }
    return TakeStream();
}

void StreamFinder::Look(std::span<const std::uint8_t> bytes, std::int64_t at, bool final) {
    const std::uint8_t* const begin = bytes.data();
    const std::uint8_t* const end = begin + bytes.size();
    const std::int64_t blockEnd = at + static_cast<std::int64_t>(bytes.size());
    // The block reaches back to scanned_ at least (see Advance's contract).
    const std::uint8_t* from = begin + (std::clamp(scanned_, at, blockEnd) - at);
    PairFinder pairs(kMarkerLead, kRoles);
    for (;;) {
        const std::uint8_t* const candidate = pairs.Next(from, end);
        if (candidate == end) {
            break;
        }
        const std::int64_t offset = at + (candidate - begin);
        if (!Consider(candidate, static_cast<std::size_t>(end - candidate), offset, final)) {
            scanned_ = offset;
            return;
        }
        from = candidate + 1;
    }
    // A marker may still begin at the last byte, once the byte after it arrives.
    scanned_ = std::max(scanned_, final ? blockEnd : blockEnd - 1);
}

bool StreamFinder::Consider(const std::uint8_t* candidate, std::size_t available,
                            std::int64_t offset, bool final) {
    const std::uint8_t role = candidate[1];
    Verdict verdict = Verdict::No;
    if (role == kDefaultRole) {
        if (offset >= default_.from) {
            if (default_.lookingForEnd) {
                verdict = Begins(candidate, available, kEndPattern);
                if (verdict == Verdict::Yes) {
                    Close(default_, offset + static_cast<std::int64_t>(kEndPattern.size()));
                }
            } else {
                verdict = Begins(candidate, available, kStartPattern);
                if (verdict == Verdict::Yes) {
                    Open(default_, offset);
                }
            }
        }
        return verdict != Verdict::Undecided || final;
    }
    // A track's header or end: the language code follows.
    if (available > 2 && !IsCodeLetter(candidate[2])) {
        return true;
    }
    if (available < kIdBytes) {
        return final;
    }
    if (!IsCodeLetter(candidate[3])) {
        return true;
    }
    Search& search =
        languages_[static_cast<std::size_t>((candidate[2] - 'A') * 26 + (candidate[3] - 'A'))];
    if (offset < search.from) {
        return true;
    }
    if (role == kTrackHeaderRole) {
        if (!search.lookingForEnd) {
            verdict = LooksLikeTrackHeader(candidate, available);
            if (verdict == Verdict::Yes) {
                Open(search, offset);
            }
        }
    } else if (search.lookingForEnd) {
        if (available <= kIdBytes) {
            return final;
        }
        if (candidate[kIdBytes] == kTrackEndByte) {
            Close(search, offset + static_cast<std::int64_t>(kIdBytes) + 1);
        }
    }
    return verdict != Verdict::Undecided || final;
}

void StreamFinder::Open(Search& search, std::int64_t start) {
    const std::uint64_t row = firstRow_ + rows_.size();
    rows_.push_back({start, kOpen});
    if (openRows_ == 0) {
        firstOpenRow_ = row;
    }
    ++openRows_;
    search.lookingForEnd = true;
    search.row = row;
    // An end pattern cannot begin inside the start's own four bytes.
    search.from = start + static_cast<std::int64_t>(kIdBytes);
}

void StreamFinder::Close(Search& search, std::int64_t end) {
    rows_[search.row - firstRow_].end = end;
    --openRows_;
    if (openRows_ > 0 && search.row == firstOpenRow_) {
        // Rows after the first open one are passed over once each, as they close.
        while (rows_[firstOpenRow_ - firstRow_].end != kOpen) {
            ++firstOpenRow_;
        }
    }
    search.lookingForEnd = false;
    search.from = end;
}

void StreamFinder::LookAtTail(std::size_t zeros, bool final) {
    std::array<std::uint8_t, kOverlapBytes + kLookBytes> bytes{};
    std::memcpy(bytes.data(), tail_.data(), tailBytes_);
    Look(std::span<const std::uint8_t>(bytes.data(), tailBytes_ + zeros),
         tailEnd_ - static_cast<std::int64_t>(tailBytes_), final);
}

}  // namespace catalogue
