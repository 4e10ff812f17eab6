#include "sx/codecs/CodecFactories.h"

#include <array>

#include "sx/CodecTable.h"

namespace sx {
namespace {

// One factory per row of the codec table, null where the codec is not decoded.
// clang-format off
constexpr std::array<DecoderFactory, kCodecTable.size()> kFactories{
    &MakePcmDecoder,           // 0x00 PCM 16-bit LE interleaved
    &MakePcmDecoder,           // 0x01 PCM 16-bit BE interleaved
    &MakePcmDecoder,           // 0x02 PCM 8-bit interleaved
    &MakeStereoPackedDecoder,  // 0x03 4-bit ADPCM, stereo-packed
    &MakeMicroTalkDecoder,     // 0x04 MicroTalk 10:1
    &MakePsAdpcmDecoder,       // 0x05 PS-ADPCM
    &MakeVadpcmDecoder,        // 0x06 VADPCM
    &MakePcmDecoder,           // 0x07 PCM 16-bit BE planar
    &MakePcmDecoder,           // 0x08 PCM 16-bit LE planar
    &MakePcmDecoder,           // 0x09 PCM 8-bit planar
    &MakeAdpcmDecoder,         // 0x0A 4-bit ADPCM
    nullptr,                   // 0x0B PCM 8-bit unsigned interleaved
    nullptr,                   // 0x0C CD-XA
    &MakeDviImaDecoder,        // 0x0D DVI/IMA ADPCM
    nullptr,                   // 0x0E MPEG Layer I
    &MakeMpegLayer2Decoder,    // 0x0F MPEG Layer II
    &MakeMpegLayer3Decoder,    // 0x10 MPEG Layer III
    nullptr,                   // 0x11 unassigned
    &MakeDspAdpcmDecoder,      // 0x12 DSP-ADPCM
    nullptr,                   // 0x13 PCM 24-bit LE
    &MakeFixedImaDecoder,      // 0x14 IMA (fixed frames)
    nullptr,                   // 0x15 PCM 24-bit BE
    &MakeMicroTalkDecoder,     // 0x16 MicroTalk 5:1
    &MakeL3CustomDecoder,      // 0x17 L3-custom
    nullptr,                   // 0x18 XAS
    nullptr,                   // 0x19 L3-custom interleaved
    nullptr,                   // 0x1A ATRAC3
    nullptr,                   // 0x1B ATRAC3plus
};
// clang-format on

}  // namespace

bool HasDecoderFactory(std::uint32_t id) {
    return id < kFactories.size() && kFactories[id] != nullptr;
}

std::unique_ptr<CodecDecoder> MakeDecoder(const StreamInfo& info, Problem& refusal) {
    refusal = Problem{};
    const DecoderFactory make = info.codec < kFactories.size() ? kFactories[info.codec] : nullptr;
    if (make == nullptr) {
        refusal = Problem{Status::UnsupportedCodec, info.codec, -1, info.codec};
        return nullptr;
    }
    std::unique_ptr<CodecDecoder> decoder = make(info, refusal);
    if (decoder == nullptr) {
        refusal.codec = info.codec;
    }
    return decoder;
}

}  // namespace sx
