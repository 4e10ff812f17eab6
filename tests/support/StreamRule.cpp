#include "tests/support/StreamRule.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <set>

namespace testsupport {

std::vector<Span> Listed(const catalogue::StreamCatalogue& catalogue) {
    std::vector<Span> spans;
    for (std::int32_t i = 0; i < catalogue.StreamCount() && i < catalogue.EndCount(); ++i) {
        const auto index = static_cast<std::size_t>(i);
        spans.push_back({catalogue.StreamStarts()[index], catalogue.StreamEnds()[index]});
    }
    return spans;
}

namespace {

// Where the next start at or after position lies, or npos.
using StartFinder = std::function<std::size_t(std::size_t position)>;

// From position P, the next start s; its end is just past the next end pattern at or after
// s + 4, or the end of the file; go on from there.
void AddByTheRule(const std::string& bytes, const StartFinder& nextStart, const std::string& end,
                  std::vector<Span>& spans) {
    std::size_t position = 0;
    for (;;) {
        const std::size_t s = nextStart(position);
        if (s == std::string::npos) {
            return;
        }
        const std::size_t q = bytes.find(end, s + 4);
        const std::size_t e = q == std::string::npos ? bytes.size() : q + end.size();
        spans.push_back({static_cast<std::int64_t>(s), static_cast<std::int64_t>(e)});
        position = e;
    }
}

bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

bool HasAt(const std::string& bytes, std::size_t at, const std::string& piece) {
    return at <= bytes.size() && bytes.compare(at, piece.size(), piece) == 0;
}

std::string RandomPieces(unsigned seed, const std::vector<std::string>& pieces) {
    std::mt19937 random(seed);
    std::string bytes;
    const int segments = 40 + static_cast<int>(random() % 40);
    for (int i = 0; i < segments; ++i) {
        switch (random() % 4) {
            case 0:
                bytes.append(random() % 160000, 'x');
                break;
            case 1:
                bytes.append(random() % 40, '\0');
                break;
            default:
                bytes += pieces[random() % pieces.size()];
                break;
        }
    }
    return bytes;
}

}  // namespace

bool LooksLikeTrackHeader(const std::string& bytes, std::size_t at) {
    if (!HasAt(bytes, at, "SH") || at + 8 > bytes.size() || !IsUpper(bytes[at + 2]) ||
        !IsUpper(bytes[at + 3])) {
        return false;
    }
    std::uint32_t little = 0;
    std::uint32_t big = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[at + 4 + static_cast<std::size_t>(i)]);
        little |= static_cast<std::uint32_t>(byte) << (8 * i);
        big = (big << 8) | byte;
    }
    const std::uint32_t size = std::min(little, big);
    if (size < 12 || size > 0xFFFFF) {
        return false;
    }
    const auto formAt = [&](std::size_t form) {
        return HasAt(bytes, form, "PT") || HasAt(bytes, form, "GSTR") || HasAt(bytes, form, "PATl");
    };
    return formAt(at + 8) || (size >= 16 && formAt(at + 12));
}

std::vector<Span> StreamsByTheRule(const std::string& bytes) {
    std::vector<Span> spans;
    AddByTheRule(
        bytes, [&](std::size_t position) { return bytes.find("SCHl", position); },
        Bytes("SCEl\x08"), spans);
    // Every language whose header id appears, each searched on its own.
    std::set<std::string> codes;
    for (std::size_t at = bytes.find("SH"); at != std::string::npos;
         at = bytes.find("SH", at + 1)) {
        if (LooksLikeTrackHeader(bytes, at)) {
            codes.insert(bytes.substr(at + 2, 2));
        }
    }
    for (const std::string& code : codes) {
        const auto nextHeader = [&](std::size_t position) {
            std::size_t at = bytes.find("SH" + code, position);
            while (at != std::string::npos && !LooksLikeTrackHeader(bytes, at)) {
                at = bytes.find("SH" + code, at + 1);
            }
            return at;
        };
        AddByTheRule(bytes, nextHeader, "SE" + code + Bytes("\x08"), spans);
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    return spans;
}

std::string RandomContainer(unsigned seed) {
    return RandomPieces(
        seed, {"SCHl", Bytes("SCEl\x08"), "S", "SC", "SCH", "SCE", "SCEl", "l", Bytes("\x08")});
}

std::string RandomContainerWithTracks(unsigned seed) {
    return RandomPieces(
        seed, {"SCHl", Bytes("SCEl\x08"), "S", "SC", Bytes("\x08"),
               // Header blocks that look like one: sizes in either byte order, each form, with
               // and without a leading field.
               Bytes("SHEN\x0c\0\0\0PT\0\0"), Bytes("SHFR\0\0\0\x10\0\0\0\0GSTR"),
               Bytes("SHDE\x20\0\0\0PATl"), Bytes("SHEN\x40\0\0\0\x01\0\0\0PT"),
               Bytes("SHZZ\x0c\0\0\0PT\x01\0"),
               // Ones that do not: text, sizes out of range, a form that does not fit the
               // size, no form.
               "SHOW", "SHIP", Bytes("SHEN\x0b\0\0\0PT\0\0"), Bytes("SHFR\0\x10\0\x10PT\0\0"),
               Bytes("SHEN\x0c\0\0\0\0\0\0\0PT"), Bytes("SHDE\x10\0\0\0XXXX"),
               // Ends, and the pieces of ids and ends.
               Bytes("SEEN\x08"), Bytes("SEFR\x08"), Bytes("SEDE\x08"), Bytes("SEZZ\x08"), "SEEN",
               "SH", "SHE", "SHEN", "SE", "SEE", Bytes("\x0c\0\0\0"), "PT", "GSTR"});
}

}  // namespace testsupport
