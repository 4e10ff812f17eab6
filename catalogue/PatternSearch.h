#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace catalogue {

// The first place in [first, last) where the whole of pattern lies, or last when there is none;
// a pattern whose bytes would run past last is not found. Exact and byte for byte: a zero byte
// is an ordinary byte. The cost is linear in the length searched. Uses the processor's 32-byte
// vector instructions where it has them, and FindPatternPortable otherwise.
const std::uint8_t* FindPattern(const std::uint8_t* first, const std::uint8_t* last,
                                std::span<const std::uint8_t> pattern);

// The same search on any processor.
const std::uint8_t* FindPatternPortable(const std::uint8_t* first, const std::uint8_t* last,
                                        std::span<const std::uint8_t> pattern);

// The first place in [first, last) where the byte lead is followed by one of the three bytes of
// followers, both bytes inside the range; last when there is none. Uses the vector instructions
// where FindPattern does, and FindPairPortable otherwise.
const std::uint8_t* FindPair(const std::uint8_t* first, const std::uint8_t* last, std::uint8_t lead,
                             const std::array<std::uint8_t, 3>& followers);

// The same search on any processor.
const std::uint8_t* FindPairPortable(const std::uint8_t* first, const std::uint8_t* last,
                                     std::uint8_t lead,
                                     const std::array<std::uint8_t, 3>& followers);

// True when FindPattern and FindPair use the vector instructions on this processor.
bool VectorPatternSearchAvailable();

}  // namespace catalogue
