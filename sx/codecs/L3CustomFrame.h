#pragma once

// The frames of an L3-custom stream in its version-1 framing: granule frames, each one granule
// of MPEG Layer III with a compact header and its side information, and PCM-only frames.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sx {

// The first byte of every frame says its kind.
constexpr std::uint8_t kL3GranuleKind = 0x00;
constexpr std::uint8_t kL3PcmKind = 0xEE;
// PCM-only frame: kind, u16be offset, u16be count, then the samples.
constexpr std::size_t kL3PcmHeadBytes = 5;

// Granule side information per channel after its 12-bit part2_3_length, copied verbatim into a
// standard frame: MPEG-1 has 4-bit scale-factor compression and a preflag, MPEG-2 and 2.5 a
// 9-bit scale-factor compression and no preflag.
constexpr int kPart23LengthBits = 12;
constexpr int kMpeg1SideRestBits = 47;
constexpr int kMpeg2SideRestBits = 51;

struct L3Granule {
    int versionId = 3;
    int rateIndex = 0;
    int channelMode = 0;
    int modeExtension = 0;
    int index = 0;  // 0 or 1: the granule's place in an MPEG-1 frame
    int channels = 1;
    // MPEG-1 granule 1 only: each channel's 4 scale-factor selection bits.
    std::array<std::uint32_t, 2> scfsi{};
    // Where each channel's side fields begin (its part2_3_length first), in bits from the start
    // of the frame, and how long each channel's main data is, in bits.
    std::array<std::size_t, 2> sideBitAt{};
    std::array<std::uint32_t, 2> mainBits{};
    // Where the main data begins (channel 0's, then channel 1's), in bits from the frame start.
    std::size_t mainBitAt = 0;
};

struct L3PcmBlock {
    std::uint16_t offset = 0;
    std::uint16_t count = 0;
    // count × channels samples, s16be, interleaved per sample.
    std::span<const std::uint8_t> samples;
};

enum class L3FrameKind {
    Granule,
    Pcm,
    // The area's frames end here: the area is exhausted or the rest is padding.
    End,
    // A frame header that cannot be right, or a frame that runs past its area.
    Corrupt,
};

struct L3Frame {
    L3FrameKind kind = L3FrameKind::End;
    // The frame's bytes (the start of the area, as long as the frame).
    std::span<const std::uint8_t> bytes;
    L3Granule granule;
    L3PcmBlock pcm;
};

// Reads the frame at the start of `area`. A PCM-only frame needs the channel count of the
// stream's granules: `pcmChannels`, or 0 when no granule frame came before (then it is corrupt).
L3Frame ParseL3Frame(std::span<const std::uint8_t> area, int pcmChannels);

}  // namespace sx
