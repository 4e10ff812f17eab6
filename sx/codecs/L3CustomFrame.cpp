#include "sx/codecs/L3CustomFrame.h"

#include "sx/ByteOrder.h"
#include "sx/codecs/MpegFrameHeader.h"
#include "sx/codecs/MsbBitReader.h"

namespace sx {
namespace {

constexpr int kReservedVersion = 1;
constexpr int kReservedRateIndex = 3;

L3Frame Corrupt() {
    return L3Frame{L3FrameKind::Corrupt, {}, {}, {}};
}

L3Frame ParsePcm(std::span<const std::uint8_t> area, int channels) {
    // The samples' channel count comes from an earlier granule frame; none means no layout.
    if (channels == 0 || area.size() < kL3PcmHeadBytes) {
        return Corrupt();
    }
    L3Frame frame;
    frame.kind = L3FrameKind::Pcm;
    frame.pcm.offset = LoadU16Be(&area[1]);
    frame.pcm.count = LoadU16Be(&area[3]);
    const std::size_t sampleBytes = std::size_t{frame.pcm.count} * 2 * std::size_t(channels);
    // The count comes from the data: its samples must lie inside the area.
    if (sampleBytes > area.size() - kL3PcmHeadBytes) {
        return Corrupt();
    }
    frame.pcm.samples = area.subspan(kL3PcmHeadBytes, sampleBytes);
    frame.bytes = area.first(kL3PcmHeadBytes + sampleBytes);
    return frame;
}

L3Frame ParseGranule(std::span<const std::uint8_t> area) {
    MsbBitReader bits(area);
    bits.Skip(8);  // the kind byte
    const std::uint32_t head = bits.Read(8);
    // A zero header byte (zero padding after the last frame) ends the area's frames, and so
    // does a lone zero byte at its very end.
    if (head == 0) {
        return L3Frame{};
    }
    L3Granule g;
    g.versionId = int(head >> 6);
    g.rateIndex = int((head >> 4) & 3);
    g.channelMode = int((head >> 2) & 3);
    g.modeExtension = int(head & 3);
    if (g.versionId == kReservedVersion || g.rateIndex == kReservedRateIndex) {
        return Corrupt();
    }
    g.channels = g.channelMode == kMpegModeMono ? 1 : 2;
    const bool mpeg1 = g.versionId == kMpegVersion1;
    g.index = int(bits.Read(1));
    if (mpeg1 && g.index == 1) {
        for (int c = 0; c < g.channels; ++c) {
            g.scfsi[c] = bits.Read(4);
        }
    }
    const int rest = mpeg1 ? kMpeg1SideRestBits : kMpeg2SideRestBits;
    std::size_t mainTotal = 0;
    for (int c = 0; c < g.channels; ++c) {
        g.sideBitAt[c] = bits.BitPosition();
        g.mainBits[c] = bits.Read(kPart23LengthBits);
        mainTotal += g.mainBits[c];
        bits.Skip(std::size_t(rest));
    }
    g.mainBitAt = bits.BitPosition();
    // The main-data lengths come from the data: the frame must end inside the area.
    if (bits.Overrun() || !bits.Has(mainTotal)) {
        return Corrupt();
    }
    L3Frame frame;
    frame.kind = L3FrameKind::Granule;
    frame.granule = g;
    frame.bytes = area.first((g.mainBitAt + mainTotal + 7) / 8);
    return frame;
}

}  // namespace

L3Frame ParseL3Frame(std::span<const std::uint8_t> area, int pcmChannels) {
    if (area.empty()) {
        return L3Frame{};
    }
    switch (area[0]) {
        case kL3GranuleKind:
            return ParseGranule(area);
        case kL3PcmKind:
            return ParsePcm(area, pcmChannels);
        default:
            return L3Frame{};  // padding of another kind
    }
}

}  // namespace sx
