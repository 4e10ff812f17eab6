#pragma once

#include <array>
#include <bit>
#include <cstddef>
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

// Finds, one after another, the places of a range where the byte lead is followed by one of
// the three bytes of followers, both bytes inside the range. It keeps the candidates of the 64
// places around the last one found, so that places close together, as in a file of streams
// back to back, cost a few instructions each. Uses the vector instructions where FindPattern
// does (and the followers share their high four bits, as "C", "E" and "H" do), and
// FindPairPortable otherwise.
class PairFinder {
  public:
    explicit PairFinder(std::uint8_t lead, const std::array<std::uint8_t, 3>& followers,
                        bool vector = true);

    // The first place in [from, last) where lead is followed by a follower, or last. The calls
    // on one finder pass the same last and search forward: each from lies after the place that
    // the call before returned.
    const std::uint8_t* Next(const std::uint8_t* from, const std::uint8_t* last) {
        // The pairs left in the step of the one found last, without a call: streams back to back
        // come here.
        if (step_ != nullptr && from < step_ + kStepPlaces) {
            const std::uint64_t rest =
                from <= step_ ? places_ : places_ & (~std::uint64_t{0} << (from - step_));
            if (rest != 0) {
                return step_ + std::countr_zero(rest);
            }
        }
        return NextStep(from, last);
    }

  private:
    static constexpr std::ptrdiff_t kStepPlaces = 64;

    // Next, from the step after the one kept on.
    const std::uint8_t* NextStep(const std::uint8_t* from, const std::uint8_t* last);

    std::uint8_t lead_;
    std::array<std::uint8_t, 3> followers_;
    bool vector_ = false;
    // The step of 64 places whose pairs places_ holds, a bit each; nullptr before the first.
    const std::uint8_t* step_ = nullptr;
    std::uint64_t places_ = 0;
};

// The first place in [first, last) where the byte lead is followed by one of the three bytes of
// followers, both bytes inside the range; last when there is none: a PairFinder's first Next.
const std::uint8_t* FindPair(const std::uint8_t* first, const std::uint8_t* last, std::uint8_t lead,
                             const std::array<std::uint8_t, 3>& followers);

// The same search on any processor.
const std::uint8_t* FindPairPortable(const std::uint8_t* first, const std::uint8_t* last,
                                     std::uint8_t lead,
                                     const std::array<std::uint8_t, 3>& followers);

// True when FindPattern and PairFinder use the vector instructions on this processor.
bool VectorPatternSearchAvailable();

}  // namespace catalogue
