#pragma once

// The codec table: one row per codec id of the header's codec2 tag (codec1 ids are translated to
// these). A row names the codec as users read it, gives the block layout its data blocks use,
// says whether this converter decodes it. Every decision about a codec that is not the decoding
// itself is taken from here: which codecs are refused, how a refusal names them, where each
// channel's bytes are. How each decoded codec's decoder is made is in sx/codecs/CodecFactories.h,
// so that what only names or checks a codec (the player's stream details) needs no codec.
//
// Adding a codec: its decoder object and factory in a codec file of its own (see CodecDecoder.h),
// its row here, and its factory in sx/codecs/CodecFactories.* (CONTRIBUTING.md has the rest).

#include <array>
#include <cstdint>
#include <string>

#include "sx/BlockLayout.h"
#include "sx/Status.h"
#include "sx/StreamInfo.h"

namespace sx {

enum class CodecSupport {
    Decoded,     // the factory makes its decoder
    Refused,     // a codec defined for these streams that this converter does not decode
    Unassigned,  // no codec has this id
};

struct CodecRow {
    std::uint32_t id;
    // The name in messages, as users know the codec.
    const char* name;
    BlockLayout layout;
    CodecSupport support;
    // The most channels decoded with this codec (the layout may allow fewer).
    std::uint32_t maxChannels;

    constexpr bool IsDecoded() const { return support == CodecSupport::Decoded; }
};

constexpr CodecRow Decoded(std::uint32_t id, const char* name, BlockLayout layout,
                           std::uint32_t maxChannels) {
    return CodecRow{id, name, layout, CodecSupport::Decoded, maxChannels};
}

constexpr CodecRow Refused(std::uint32_t id, const char* name, BlockLayout layout) {
    return CodecRow{id, name, layout, CodecSupport::Refused, 0};
}

constexpr CodecRow Unassigned(std::uint32_t id) {
    return CodecRow{id, "unassigned", BlockLayout::Unknown, CodecSupport::Unassigned, 0};
}

// One row per id, in the order of the ids.
// clang-format off
inline constexpr std::array kCodecTable{
    Decoded(0x00, "PCM 16-bit LE interleaved",      BlockLayout::Interleaved16,   6),
    Decoded(0x01, "PCM 16-bit BE interleaved",      BlockLayout::Interleaved16,   6),
    Decoded(0x02, "PCM 8-bit interleaved",          BlockLayout::Interleaved8,    6),
    Decoded(0x03, "4-bit ADPCM, stereo-packed",     BlockLayout::StateAreaShared, 2),
    Decoded(0x04, "MicroTalk 10:1",                 BlockLayout::MonoAt0x0C,      6),
    Decoded(0x05, "PS-ADPCM",                       BlockLayout::EqualParts,      6),
    Decoded(0x06, "VADPCM",                         BlockLayout::OffsetTable,     6),
    Decoded(0x07, "PCM 16-bit BE planar",           BlockLayout::Planar16,        6),
    Decoded(0x08, "PCM 16-bit LE planar",           BlockLayout::Planar16,        6),
    Decoded(0x09, "PCM 8-bit planar",               BlockLayout::Planar8,         6),
    Decoded(0x0A, "4-bit ADPCM",                    BlockLayout::StateAreaFrames, 6),
    Refused(0x0B, "PCM 8-bit unsigned interleaved", BlockLayout::Unknown),
    Refused(0x0C, "CD-XA",                          BlockLayout::Unknown),
    Decoded(0x0D, "DVI/IMA ADPCM",                  BlockLayout::StateAreaShared, 2),
    Refused(0x0E, "MPEG Layer I",                   BlockLayout::SharedStream),
    Decoded(0x0F, "MPEG Layer II",                  BlockLayout::SharedStream,    2),
    Decoded(0x10, "MPEG Layer III",                 BlockLayout::SharedStream,    2),
    Unassigned(0x11),
    Decoded(0x12, "DSP-ADPCM",                      BlockLayout::OffsetTable,     6),
    Refused(0x13, "PCM 24-bit LE",                  BlockLayout::Unknown),
    Decoded(0x14, "IMA (fixed frames)",             BlockLayout::OffsetTable,     6),
    Refused(0x15, "PCM 24-bit BE",                  BlockLayout::Unknown),
    Decoded(0x16, "MicroTalk 5:1",                  BlockLayout::MonoAt0x0C,      6),
    Decoded(0x17, "L3-custom",                      BlockLayout::SharedStream,    6),
    Refused(0x18, "XAS",                            BlockLayout::Unknown),
    Refused(0x19, "L3-custom interleaved",          BlockLayout::Unknown),
    Refused(0x1A, "ATRAC3",                         BlockLayout::Unknown),
    Refused(0x1B, "ATRAC3plus",                     BlockLayout::Unknown),
};
// clang-format on

// The row of a codec id; null for an id past the table.
const CodecRow* FindCodec(std::uint32_t id);

// The codec's name for messages ("unknown" for an id past the table).
std::string CodecName(std::uint32_t id);

// Status::Ok when the converter decodes this stream's codec in its block layout, with its
// channel count and sample rate; else the refusal that names what it does not decode.
Problem CheckDecodable(const StreamInfo& info);

}  // namespace sx
