#include "tests/support/sx/FixedImaEncoder.h"

#include <array>
#include <cmath>

namespace testsupport {
namespace {

constexpr std::size_t kFrameSamples = 64;
constexpr std::size_t kNibbles = 64;  // the last one is not used
// Written where nibbles follow a frame's last sample: they must change nothing.
constexpr int kUnusedNibble = 0xB;

}  // namespace

void FixedImaEncoder::EncodeBlock(std::span<const std::int16_t> samples,
                                  std::vector<std::uint8_t>& area,
                                  std::vector<std::int16_t>& expected) {
    for (std::size_t at = 0; at < samples.size(); at += kFrameSamples) {
        const std::span<const std::int16_t> target =
            samples.subspan(at, std::min(kFrameSamples, samples.size() - at));
        ++frames_;
        // Each frame starts from its first sample as it is and the step index that follows the
        // frame best.
        struct Frame {
            int index = 0;
            std::array<int, kNibbles> nibbles{};
            std::vector<std::int16_t> output;
            double error = 0;
        };
        const Frame best = BestOf<Frame>(89, [&](int index) {
            Frame frame;
            frame.index = index;
            frame.nibbles.fill(kUnusedNibble);
            ImaEncoderState state{target[0], index};
            frame.output.push_back(target[0]);
            for (std::size_t i = 1; i < target.size(); ++i) {
                frame.nibbles[i - 1] = ImaEncodeNibble(target[i], state);
                frame.output.push_back(static_cast<std::int16_t>(state.predictor));
                frame.error += std::pow(double(state.predictor) - target[i], 2);
            }
            return frame;
        });
        // A stored index outside 0..88 is clamped by the decoder: write some that way.
        int storedIndex = best.index;
        if (best.index == 0 && frames_ % 2 == 0) {
            storedIndex = -128;
        } else if (best.index == 88 && frames_ % 2 == 0) {
            storedIndex = 96;
        }
        Put16(area, static_cast<std::uint16_t>(target[0]), false);
        Put8(area, static_cast<std::uint8_t>(storedIndex));
        Put8(area, 0xA5);  // reserved
        expected.insert(expected.end(), best.output.begin(), best.output.end());
        // Nibble k, low nibble first.
        PutNibbles(area, best.nibbles, true);
    }
}

}  // namespace testsupport
