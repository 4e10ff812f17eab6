// The L3-custom re-packer and the stream decoder over it, on arbitrary granule and PCM-only
// frames. Input: one byte whose low bit chooses mono or stereo granules, then areas, each a
// big-endian u16 length and that many bytes (the last one takes what is left). Beyond reading
// only inside its areas (which the sanitizers watch), the re-packer must give frames of one
// size that all begin with a free-format Layer III header, PCM blocks of whole samples, and
// the stream decoder whole samples, never more than the frames and PCM blocks can make.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzCheck.h"
#include "sx/codecs/L3CustomStreamDecoder.h"
#include "sx/codecs/L3Repacker.h"

namespace {

std::vector<std::span<const std::uint8_t>> Areas(std::span<const std::uint8_t> data) {
    std::vector<std::span<const std::uint8_t>> areas;
    while (data.size() >= 2) {
        const std::size_t length = std::size_t(data[0]) << 8 | data[1];
        data = data.subspan(2);
        const std::size_t take = length < data.size() ? length : data.size();
        areas.push_back(data.first(take));
        data = data.subspan(take);
    }
    return areas;
}

void CheckFrames(std::span<const std::uint8_t> frames, std::uint64_t count) {
    if (count == 0) {
        FUZZ_CHECK(frames.empty());
        return;
    }
    FUZZ_CHECK(frames.size() % count == 0);
    const std::size_t size = frames.size() / count;
    for (std::size_t at = 0; at < frames.size(); at += size) {
        // Sync, Layer III, no CRC; bitrate index 0 (free format); no padding.
        FUZZ_CHECK(frames[at] == 0xFF && (frames[at + 1] & 0xE7) == 0xE3);
        FUZZ_CHECK((frames[at + 2] & 0xF2) == 0x00);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int channels = (bytes[0] & 1) + 1;
    const auto areas = Areas(std::span(bytes + 1, size - 1));

    sx::L3Repacker repacker(channels);
    std::vector<std::uint8_t> frames;
    std::vector<sx::L3PcmPlacement> pcm;
    for (const auto area : areas) {
        if (repacker.RepackArea(area, frames, pcm) != sx::L3Repacker::Outcome::Ok) {
            break;
        }
    }
    repacker.Finish(pcm);
    CheckFrames(frames, repacker.FramesBuilt());
    std::uint64_t pcmSamples = 0;
    for (const sx::L3PcmPlacement& placement : pcm) {
        FUZZ_CHECK(placement.samples.size() % std::size_t(channels) == 0);
        pcmSamples += placement.samples.size() / std::size_t(channels);
    }

    sx::L3CustomStreamDecoder decoder(channels);
    std::vector<std::int16_t> out;
    for (const auto area : areas) {
        if (decoder.DecodeArea(area, out) != sx::MpegOutcome::Ok) {
            break;
        }
    }
    decoder.Finish(out);
    FUZZ_CHECK(out.size() % std::size_t(channels) == 0);
    // Every output sample is decoded from a rebuilt frame or placed from a PCM block, and a
    // block placed past the decoded ones leaves at most the reach of its offset as a gap.
    const std::uint64_t frameSamples = repacker.FramesBuilt() * 1152;
    FUZZ_CHECK(out.size() / std::size_t(channels) <=
               frameSamples + pcmSamples + 0xFFFF * (pcm.size() + 1));
    return 0;
}
