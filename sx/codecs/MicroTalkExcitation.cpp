// Built without floating-point contraction or fast-math (see sx/CMakeLists.txt): the
// interpolation must round each product and sum in single precision, in the order written.
#include "sx/codecs/MicroTalkExcitation.h"

#include <algorithm>
#include <array>
#include <bit>

namespace sx {
namespace {

constexpr float kRelpPulse = 2.0f;
// An escaped pulse counts up from here, one for each further 1 bit.
constexpr int kEscapeBase = 7;
// A zero run holds this many zeros plus its 6-bit field.
constexpr std::size_t kZeroRunBase = 7;
// After a code's prefix, this many more ones mean an escape (then a 0) or a zero run.
constexpr int kEscapeOnes = 5;
constexpr int kZeroRunOnes = 6;

enum class Model { Normal, Large };

// One code of the multipulse excitation: a value, or a run of zeros whose length follows.
struct Code {
    bool zeroRun = false;
    float value = 0.0f;
    Model next = Model::Normal;
};

float Signed(LsbBitReader& reader, int magnitude) {
    return static_cast<float>(reader.ReadBit() ? magnitude : -magnitude);
}

// Short codes (00 = 0, 01 = -1, 10 = +1 in the normal model; 00 = 0, 01s = +-1 in the large one)
// lead to the normal model. A long code opens with 11 (normal) or 1 (large); the ones after that
// count the pulse's size, with 5 ones for an escape and 6 for a zero run.
Code ReadCode(LsbBitReader& reader, Model model) {
    const bool first = reader.ReadBit();
    if (model == Model::Normal) {
        const bool second = reader.ReadBit();
        if (!first) {
            return Code{false, second ? -1.0f : 0.0f, Model::Normal};
        }
        if (!second) {
            return Code{false, 1.0f, Model::Normal};
        }
    } else if (!first) {
        return Code{false, reader.ReadBit() ? Signed(reader, 1) : 0.0f, Model::Normal};
    }
    // The ones up to the first 0, which ends the count and is read with it, or up to six.
    const int ones = std::min(std::countr_one(reader.Peek(kZeroRunOnes)), kZeroRunOnes);
    reader.Skip(static_cast<std::size_t>(ones + (ones < kZeroRunOnes ? 1 : 0)));
    if (ones == kZeroRunOnes) {
        return Code{true, 0.0f, Model::Normal};
    }
    if (ones == kEscapeOnes) {
        // One more for each 1 up to a 0, which is read with them. Past the end the reader gives
        // zero bits, so this ends with the bytes.
        int magnitude = kEscapeBase;
        for (;;) {
            const int run = std::countr_one(reader.Peek(32));
            magnitude += run;
            if (run < 32) {
                reader.Skip(static_cast<std::size_t>(run) + 1);
                break;
            }
            reader.Skip(32);
        }
        return Code{false, Signed(reader, magnitude), Model::Large};
    }
    return Code{false, Signed(reader, 2 + ones), Model::Large};
}

}  // namespace

void ReadMicroTalkRelp(LsbBitReader& reader, MicroTalkGrid grid, MicroTalkSubframe& e) {
    // A value is 0 (the bit 0) or +-2 (the bit 1, then 1 for +2 or 0 for -2). Indexed by the next
    // two bits (the first in bit 0), these tables give the value and how many bits it took:
    // branches on the bits, which follow the sound, would be mispredicted half of the time.
    constexpr std::array<float, 4> kValues{0.0f, -kRelpPulse, 0.0f, kRelpPulse};
    constexpr std::array<std::size_t, 4> kLengths{1, 2, 1, 2};
    for (std::size_t i = grid.first; i < kMicroTalkSubframeSamples; i += grid.stride) {
        const std::uint64_t bits = reader.Peek(2);
        e[i] = kValues[bits];
        reader.Skip(kLengths[bits]);
    }
}

void ReadMicroTalkMultipulse(LsbBitReader& reader, MicroTalkGrid grid, MicroTalkSubframe& e) {
    // i counts along the grid from 0; the value goes to e[grid.first + i].
    std::size_t i = 0;
    Model model = Model::Normal;
    while (i < kMicroTalkSubframeSamples) {
        const Code code = ReadCode(reader, model);
        model = code.next;
        if (!code.zeroRun) {
            e[grid.first + i] = code.value;
            i += grid.stride;
            continue;
        }
        std::size_t count = kZeroRunBase + reader.Read(6);
        // A run never passes the end of the sub-frame.
        if (i + count * grid.stride > kMicroTalkSubframeSamples) {
            count = (kMicroTalkSubframeSamples - i) / grid.stride;
        }
        for (std::size_t n = 0; n < count; ++n, i += grid.stride) {
            e[grid.first + i] = 0.0f;
        }
    }
}

void InterpolateMicroTalkExcitation(std::size_t codedFirst, MicroTalkSubframe& e) {
    // Five zeros on either side stand for the neighbours outside the sub-frame.
    constexpr std::size_t kPad = 5;
    std::array<float, kMicroTalkSubframeSamples + 2 * kPad> padded{};
    for (std::size_t i = codedFirst; i < kMicroTalkSubframeSamples; i += 2) {
        padded[kPad + i] = e[i];
    }
    for (std::size_t q = 1 - codedFirst; q < kMicroTalkSubframeSamples; q += 2) {
        const std::size_t p = kPad + q;
        const float s1 = (padded[p - 5] + padded[p + 5]) * kMicroTalkInterpolation5;
        const float s2 = (padded[p - 3] + padded[p + 3]) * kMicroTalkInterpolation3;
        const float s3 = (padded[p - 1] + padded[p + 1]) * kMicroTalkInterpolation1;
        e[q] = (s1 - s2) + s3;
    }
}

}  // namespace sx
