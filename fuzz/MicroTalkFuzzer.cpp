// The MicroTalk-style speech decoder on bits it did not write: two data blocks of one channel,
// decoded into samples. The input: a byte whose low bit picks the revision with plain-sample
// frames, the blocks' sample count (u16le), the loop start in units of 16 samples (u8), the
// first block's length in bytes (u16le), then the first block's bits and the second's. The
// decode must end (well or with a failure) without reading outside the blocks, and decoding the
// same bits again must give the same samples and the same outcome.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzCheck.h"
#include "sx/codecs/MicroTalkDecoder.h"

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
    constexpr std::size_t kOptionBytes = 6;
    if (size < kOptionBytes) {
        return 0;
    }
    const bool pcmFrames = (bytes[0] & 1) != 0;
    // Up to four frames and a bit per block: enough for every path, quick per input.
    const std::uint32_t count = (bytes[1] | (bytes[2] << 8)) % 1800;
    const std::uint32_t loopStart = bytes[3] * 16u;
    const std::span<const std::uint8_t> rest(bytes + kOptionBytes, size - kOptionBytes);
    const std::size_t split = std::min<std::size_t>(bytes[4] | (bytes[5] << 8), rest.size());
    // Each block is its own copy, so that a read past its end is one past an allocation.
    const std::vector<std::uint8_t> first(rest.begin(), rest.begin() + split);
    const std::vector<std::uint8_t> second(rest.begin() + split, rest.end());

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
