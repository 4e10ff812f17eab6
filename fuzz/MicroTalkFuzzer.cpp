// The MicroTalk-style speech decoder on bits it did not write: two data blocks of one channel,
// decoded into samples. The first four bytes choose the revision, the block's sample count and a
// loop start; the rest is split into the two blocks' areas. The decode must end (well or with a
// failure) without reading outside the areas, and decoding the same bits again must give the
// same samples and the same outcome.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzCheck.h"
#include "sx/MicroTalkDecoder.h"

namespace {

struct Outcome {
    std::vector<sx::MicroTalkResult> results;
    std::vector<std::int16_t> samples;
};

Outcome Decode(bool pcmFrames, std::uint32_t count, std::uint32_t loopStart,
               std::span<const std::uint8_t> first, std::span<const std::uint8_t> second) {
    sx::MicroTalkDecoder decoder(pcmFrames, loopStart);
    Outcome outcome;
    for (const auto area : {first, second}) {
        std::vector<std::int16_t> block(count);
        const sx::MicroTalkResult result = decoder.DecodeBlock(area, count, block.data(), 1);
        outcome.results.push_back(result);
        if (result != sx::MicroTalkResult::Ok) {
            break;
        }
        outcome.samples.insert(outcome.samples.end(), block.begin(), block.end());
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    const bool pcmFrames = (bytes[0] & 1) != 0;
    // Up to four frames and a bit per block: enough for every path, quick per input.
    const std::uint32_t count = (bytes[1] | (bytes[2] << 8)) % 1800;
    const std::uint32_t loopStart = bytes[3] * 16u;
    const std::span<const std::uint8_t> rest(bytes + 4, size - 4);
    // Each area is its own copy, so that a read past its end is one past an allocation.
    const std::vector<std::uint8_t> first(rest.begin(), rest.begin() + rest.size() / 2);
    const std::vector<std::uint8_t> second(rest.begin() + rest.size() / 2, rest.end());

    const Outcome once = Decode(pcmFrames, count, loopStart, first, second);
    const Outcome again = Decode(pcmFrames, count, loopStart, first, second);
    FUZZ_CHECK(once.results == again.results);
    FUZZ_CHECK(once.samples == again.samples);
    for (const sx::MicroTalkResult result : once.results) {
        FUZZ_CHECK(result == sx::MicroTalkResult::Ok || result == sx::MicroTalkResult::BitsRunOut ||
                   result == sx::MicroTalkResult::PcmRunOutsideFrame);
    }
    return 0;
}
