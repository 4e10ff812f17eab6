#pragma once

// Test-only MPEG audio: real Layer II and Layer III frames from libtwolame and libmp3lame, the
// same frames rewritten into the L3-custom granule framing, and the reference decode of a bare
// frame sequence through the converter's own library wrapper.

#include <cstdint>
#include <span>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// Tones that glide and move between the channels, interleaved.
std::vector<std::int16_t> MpegTestSignal(std::size_t frames, int channels, std::uint32_t seed);

// Layer III frames from libmp3lame, without tags or an encoder-information frame. Without the
// bit reservoir every frame's main data lies in the frame itself.
Bytes EncodeLayer3(std::span<const std::int16_t> signal, int channels, int sampleRate, int kbps,
                   bool bitReservoir);

// Layer II frames from libtwolame.
Bytes EncodeLayer2(std::span<const std::int16_t> signal, int channels, int sampleRate, int kbps);

// The frames of a frame sequence, one after another.
std::vector<Bytes> SplitMpegFrames(std::span<const std::uint8_t> frames);

// One Layer III frame without bit reservoir as the granule frames of the L3-custom framing:
// two for MPEG-1, one for MPEG-2 and 2.5.
std::vector<Bytes> ToGranuleFrames(std::span<const std::uint8_t> frame);

// An L3-custom PCM-only frame: kind 0xEE, offset, count, then the samples s16be interleaved.
Bytes PcmOnlyFrame(std::uint16_t offset, std::span<const std::int16_t> samples, int channels);

// The converter's library wrapper on a bare frame sequence, fed at once: interleaved floats.
std::vector<float> DecodeMpegFloats(std::span<const std::uint8_t> frames);

// The floats converted as the converter converts them.
std::vector<std::int16_t> ToPcm16(std::span<const float> floats);

}  // namespace testsupport

// Two byte vectors one after the other.
inline testsupport::Bytes operator+(testsupport::Bytes a, const testsupport::Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
