#include "sx/codecs/MpegFrameHeader.h"

#include <array>

namespace sx {
namespace {

// Bitrates in kbit/s by bitrate index 0..14 (0 = free format); one row per table of the
// standard: MPEG-1 Layer I, II, III; MPEG-2 and 2.5 Layer I; MPEG-2 and 2.5 Layers II and III.
constexpr std::array<std::array<int, 15>, 5> kBitratesKbps{{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
}};

// Sample rates in Hz by rate index 0..2, for MPEG-1, MPEG-2 and MPEG-2.5.
constexpr std::array<std::array<int, 3>, 3> kRatesHz{{
    {44100, 48000, 32000},
    {22050, 24000, 16000},
    {11025, 12000, 8000},
}};

constexpr int kLayer1SlotBytes = 4;
constexpr int kLayer1SamplesPerFrame = 384;
constexpr int kLayer2SamplesPerFrame = 1152;

int BitrateRow(int versionId, int layer) {
    if (versionId == kMpegVersion1) {
        return layer - 1;
    }
    return layer == 1 ? 3 : 4;
}

}  // namespace

int MpegSampleRate(int versionId, int rateIndex) {
    if (rateIndex < 0 || rateIndex > 2) {
        return 0;
    }
    switch (versionId) {
        case kMpegVersion1:
            return kRatesHz[0][rateIndex];
        case kMpegVersion2:
            return kRatesHz[1][rateIndex];
        case kMpegVersion25:
            return kRatesHz[2][rateIndex];
        default:
            return 0;
    }
}

int Layer3SamplesPerFrame(int versionId) {
    return versionId == kMpegVersion1 ? 1152 : 576;
}

std::optional<MpegFrameHeader> ParseMpegFrameHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kMpegHeaderBytes) {
        return std::nullopt;
    }
    // 11 sync bits, then version (2), layer (2), no-CRC (1); bitrate (4), rate (2),
    // padding (1), private (1); mode (2), mode extension (2), copyright, original, emphasis (2).
    if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) {
        return std::nullopt;
    }
    MpegFrameHeader header;
    header.versionId = (bytes[1] >> 3) & 0x3;
    const int layerBits = (bytes[1] >> 1) & 0x3;
    const int bitrateIndex = bytes[2] >> 4;
    const int rateIndex = (bytes[2] >> 2) & 0x3;
    const int padding = (bytes[2] >> 1) & 0x1;
    header.channelMode = bytes[3] >> 6;
    if (layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15) {
        return std::nullopt;
    }
    header.sampleRate = MpegSampleRate(header.versionId, rateIndex);
    if (header.sampleRate == 0) {
        return std::nullopt;
    }
    header.layer = 4 - layerBits;
    header.bitrateKbps = kBitratesKbps[BitrateRow(header.versionId, header.layer)][bitrateIndex];
    header.channels = header.channelMode == kMpegModeMono ? 1 : 2;
    const std::size_t bitsPerSecond = std::size_t(header.bitrateKbps) * 1000;
    const std::size_t rate = std::size_t(header.sampleRate);
    switch (header.layer) {
        case 1:
            header.samplesPerFrame = kLayer1SamplesPerFrame;
            header.frameBytes = (12 * bitsPerSecond / rate + padding) * kLayer1SlotBytes;
            break;
        case 2:
            header.samplesPerFrame = kLayer2SamplesPerFrame;
            header.frameBytes = 144 * bitsPerSecond / rate + padding;
            break;
        default:
            header.samplesPerFrame = Layer3SamplesPerFrame(header.versionId);
            // Bytes per frame = samples per frame / 8 bits × bitrate / rate.
            header.frameBytes =
                std::size_t(header.samplesPerFrame / 8) * bitsPerSecond / rate + padding;
            break;
    }
    return header;
}

}  // namespace sx
