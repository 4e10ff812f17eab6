#pragma once

// The 4-byte header of an MPEG audio frame (Layer I, II or III; MPEG-1, 2 and 2.5): what a
// frame walker needs to know, the frame's length above all.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace sx {

constexpr std::size_t kMpegHeaderBytes = 4;

// The 2-bit version field of a frame header.
constexpr int kMpegVersion1 = 3;
constexpr int kMpegVersion2 = 2;
constexpr int kMpegVersion25 = 0;

// The 2-bit channel-mode field: 3 is mono, the others carry two channels.
constexpr int kMpegModeMono = 3;

struct MpegFrameHeader {
    int versionId = kMpegVersion1;
    int layer = 3;  // 1, 2 or 3
    int bitrateKbps = 0;
    int sampleRate = 0;
    int channelMode = 0;
    int channels = 2;
    std::size_t frameBytes = 0;  // the whole frame, header and padding slot included
    int samplesPerFrame = 0;     // per channel
};

// The header at the start of `bytes`, or nothing when there are fewer than 4 bytes, no sync,
// or a reserved or unusable field: version 1, layer 0, bitrate index 0 (free format, whose
// length the header does not give) or 15, sample-rate index 3.
std::optional<MpegFrameHeader> ParseMpegFrameHeader(std::span<const std::uint8_t> bytes);

// The sample rate of a version id and 2-bit rate index, or 0 for a reserved pair.
int MpegSampleRate(int versionId, int rateIndex);

// Samples per channel in a Layer III frame of this version: two granules for MPEG-1, one for
// MPEG-2 and 2.5.
int Layer3SamplesPerFrame(int versionId);

}  // namespace sx
