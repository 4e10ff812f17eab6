/*
 * Encodes one IMA ADPCM nibble and moves the state exactly as a decoder would, so the next sample
 * is predicted from the decoded value and not from the input.
 */
#include "tests/support/sx/EncoderParts.h"

#include <array>

#include "sx/codecs/ImaCodec.h"

namespace testsupport {

int ImaEncodeNibble(std::int32_t sample, ImaEncoderState& s) {
    std::int32_t diff = sample - s.predictor;
    int nibble = 0;
    if (diff < 0) {
        nibble = 8;
        diff = -diff;
    }
    std::int32_t step = sx::kImaSteps[s.index];
    // Bit 8 holds the sign; bits 4, 2 and 1 are set greedily against step, step / 2 and step / 4,
    // each subtracted when reached.
    for (int bit = 4; bit >= 1; bit >>= 1, step >>= 1) {
        if (diff >= step) {
            nibble |= bit;
            diff -= step;
        }
    }
    // The decoder's expansion, restated.
    const std::int32_t full = sx::kImaSteps[s.index];
    std::int32_t delta = full >> 3;
    if (nibble & 1)
        delta += full >> 2;
    if (nibble & 2)
        delta += full >> 1;
    if (nibble & 4)
        delta += full;
    if (nibble & 8)
        delta = -delta;
    s.predictor = Clamp16(s.predictor + delta);
    static constexpr std::array<int, 8> kIndexChange{-1, -1, -1, -1, 2, 4, 6, 8};
    // The index moves by the table and stays within 0..88, the range used with kImaSteps above.
    s.index = std::clamp(s.index + kIndexChange[nibble & 7], 0, 88);
    return nibble;
}

}  // namespace testsupport
