#include "catalogue/PatternSearch.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KESTRIN_VECTOR_PATTERN_SEARCH 1
#endif

namespace catalogue {

const std::uint8_t* FindPatternPortable(const std::uint8_t* first, const std::uint8_t* last,
                                        std::span<const std::uint8_t> pattern) {
    const auto length = static_cast<std::ptrdiff_t>(pattern.size());
    if (length == 0) {
        return first;
    }
    if (last - first < length) {
        return last;
    }
    // memchr finds candidates for the first byte many bytes at a time; only those get the full
    // comparison.
    const std::uint8_t* const lastBegin = last - length;
    const std::uint8_t* candidate = first;
    while (candidate <= lastBegin) {
        const void* hit =
            std::memchr(candidate, pattern[0], static_cast<std::size_t>(lastBegin - candidate + 1));
        if (hit == nullptr) {
            return last;
        }
        candidate = static_cast<const std::uint8_t*>(hit);
        if (std::memcmp(candidate + 1, pattern.data() + 1, pattern.size() - 1) == 0) {
            return candidate;
        }
        ++candidate;
    }
    return last;
}

const std::uint8_t* FindPairPortable(const std::uint8_t* first, const std::uint8_t* last,
                                     std::uint8_t lead,
                                     const std::array<std::uint8_t, 3>& followers) {
    if (last - first < 2) {
        return last;
    }
    const std::uint8_t* const lastLead = last - 1;
    const std::uint8_t* candidate = first;
    while (candidate < lastLead) {
        const void* hit =
            std::memchr(candidate, lead, static_cast<std::size_t>(lastLead - candidate));
        if (hit == nullptr) {
            return last;
        }
        candidate = static_cast<const std::uint8_t*>(hit);
        const std::uint8_t next = candidate[1];
        if (next == followers[0] || next == followers[1] || next == followers[2]) {
            return candidate;
        }
        ++candidate;
    }
    return last;
}

#ifdef KESTRIN_VECTOR_PATTERN_SEARCH

namespace {

// One bit per byte of the 32 places from at on: set where the pattern's first byte is at the
// place and its last byte length - 1 bytes further.
__attribute__((target("avx2"))) inline __m256i CandidatesAt(const std::uint8_t* at,
                                                            std::size_t length, __m256i firstByte,
                                                            __m256i lastByte) {
    const __m256i firsts =
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), firstByte);
    const __m256i lasts = _mm256_cmpeq_epi8(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + length - 1)), lastByte);
    return _mm256_and_si256(firsts, lasts);
}

// The places of two steps of 32 as one of 64, the first step in the low bits; 0 at once when
// neither has one, which is nearly always.
__attribute__((target("avx2"))) inline std::uint64_t PlacesOf(__m256i low, __m256i high) {
    const __m256i either = _mm256_or_si256(low, high);
    if (_mm256_testz_si256(either, either)) {
        return 0;
    }
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high)))
            << 32);
}

// Looks at 64 candidate places per step: a place is a candidate only when both the pattern's
// first and its last byte are there at the right distance, which in ordinary data is about one
// place in 65536, so the full comparison rarely runs. memchr on the first byte alone stops every
// 256 bytes or so and costs more than the container's load from the page cache.
__attribute__((target("avx2"))) const std::uint8_t* FindPatternAvx2(
    const std::uint8_t* first, const std::uint8_t* last, std::span<const std::uint8_t> pattern) {
    const std::size_t length = pattern.size();
    const std::uint8_t* const lastBegin = last - length;
    const __m256i firstByte = _mm256_set1_epi8(static_cast<char>(pattern[0]));
    const __m256i lastByte = _mm256_set1_epi8(static_cast<char>(pattern[length - 1]));
    const std::uint8_t* block = first;
    // Every load of a step stays below last: the highest byte read is block + 63 + length - 1.
    while (lastBegin - block >= 63) {
        std::uint64_t candidates = PlacesOf(CandidatesAt(block, length, firstByte, lastByte),
                                            CandidatesAt(block + 32, length, firstByte, lastByte));
        // Lowest place first, so the match found is the first one.
        while (candidates != 0) {
            const std::uint8_t* const place = block + __builtin_ctzll(candidates);
            if (std::memcmp(place + 1, pattern.data() + 1, length - 2) == 0) {
                return place;
            }
            candidates &= candidates - 1;
        }
        block += 64;
    }
    return FindPatternPortable(block, last, pattern);
}

// One bit per byte of the 32 places from at on: set where lead is at the place and a byte with
// the followers' high four bits (broadcast in high, the mask 0xF0 in highBits) right after it.
__attribute__((target("avx2"))) inline __m256i PairsAt(const std::uint8_t* at, __m256i lead,
                                                       __m256i high, __m256i highBits) {
    const __m256i leads =
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), lead);
    const __m256i next =
        _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1)), highBits);
    return _mm256_and_si256(leads, _mm256_cmpeq_epi8(next, high));
}

// From first on, the first step of 64 places with a pair among them: its start, and in places
// a bit per pair. The vector test lets through the lead followed by any byte of the sixteen that
// share the followers' high four bits, one or two of which an ordinary 64 KiB holds; the exact
// followers are told apart here. When fewer than 65 bytes are left before one is found, the
// start of those bytes, with places 0.
__attribute__((target("avx2"))) const std::uint8_t* NextPairStepAvx2(
    const std::uint8_t* first, const std::uint8_t* last, std::uint8_t lead,
    const std::array<std::uint8_t, 3>& followers, std::uint64_t& places) {
    constexpr std::uint8_t kHighBits = 0xF0;
    const __m256i leadByte = _mm256_set1_epi8(static_cast<char>(lead));
    const __m256i highByte = _mm256_set1_epi8(static_cast<char>(followers[0] & kHighBits));
    const __m256i highBits = _mm256_set1_epi8(static_cast<char>(kHighBits));
    const std::uint8_t* block = first;
    // Every load of a step stays below last: the highest byte read is block + 64.
    while (last - block >= 65) {
        std::uint64_t candidates = PlacesOf(PairsAt(block, leadByte, highByte, highBits),
                                            PairsAt(block + 32, leadByte, highByte, highBits));
        std::uint64_t pairs = 0;
        for (; candidates != 0; candidates &= candidates - 1) {
            const int place = __builtin_ctzll(candidates);
            const std::uint8_t next = block[place + 1];
            if (next == followers[0] || next == followers[1] || next == followers[2]) {
                pairs |= std::uint64_t{1} << place;
            }
        }
        if (pairs != 0) {
            places = pairs;
            return block;
        }
        block += 64;
    }
    places = 0;
    return block;
}

}  // namespace

bool VectorPatternSearchAvailable() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

const std::uint8_t* FindPattern(const std::uint8_t* first, const std::uint8_t* last,
                                std::span<const std::uint8_t> pattern) {
    if (pattern.size() < 2 || last - first < static_cast<std::ptrdiff_t>(pattern.size()) ||
        !VectorPatternSearchAvailable()) {
        return FindPatternPortable(first, last, pattern);
    }
    return FindPatternAvx2(first, last, pattern);
}

#endif

PairFinder::PairFinder(std::uint8_t lead, const std::array<std::uint8_t, 3>& followers, bool vector)
    : lead_(lead), followers_(followers) {
#ifdef KESTRIN_VECTOR_PATTERN_SEARCH
    // The vector test lets through the followers' high four bits, which they must share.
    const std::uint8_t high = followers[0] & 0xF0;
    vector_ = vector && VectorPatternSearchAvailable() && (followers[1] & 0xF0) == high &&
              (followers[2] & 0xF0) == high;
#else
    (void)vector;
#endif
}

const std::uint8_t* PairFinder::NextStep(const std::uint8_t* from, const std::uint8_t* last) {
#ifdef KESTRIN_VECTOR_PATTERN_SEARCH
    if (vector_) {
        // Next has found no pair from `from` on in the step kept.
        if (step_ != nullptr && from < step_ + kStepPlaces) {
            from = step_ + kStepPlaces;
        }
        const std::uint8_t* const step = NextPairStepAvx2(from, last, lead_, followers_, places_);
        if (places_ == 0) {
            step_ = nullptr;
            return FindPairPortable(step, last, lead_, followers_);
        }
        step_ = step;
        return step + std::countr_zero(places_);
    }
#endif
    return FindPairPortable(from, last, lead_, followers_);
}

const std::uint8_t* FindPair(const std::uint8_t* first, const std::uint8_t* last, std::uint8_t lead,
                             const std::array<std::uint8_t, 3>& followers) {
    return PairFinder(lead, followers).Next(first, last);
}

#ifndef KESTRIN_VECTOR_PATTERN_SEARCH

bool VectorPatternSearchAvailable() {
    return false;
}

const std::uint8_t* FindPattern(const std::uint8_t* first, const std::uint8_t* last,
                                std::span<const std::uint8_t> pattern) {
    return FindPatternPortable(first, last, pattern);
}

#endif

}  // namespace catalogue
