#pragma once

// A test-only encoder: turns a known signal into a complete stream of any kind the converter
// decodes, and keeps the exact samples a correct decoder must produce from it (its own
// simulation of the decoder, written apart from the converter's code).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

enum class StreamKind {
    Pcm16Interleaved,       // desktop platform, version 0, no codec tags: little-endian
    Pcm16InterleavedTable,  // big-endian console naming codec 0x00, with an offset table
    Pcm8Interleaved,        // desktop platform, 8 bits per sample
    Pcm16BePlanarTable,     // big-endian console default codec, offset table
    Pcm16LePlanarTable,     // little-endian console default codec, offset table
    Pcm16BePlanarOldest,    // big-endian console of the first generation, version 0
    Pcm8PlanarOldest,       // big-endian desktop, 8 bits per sample, version 0
    StereoPacked,           // desktop codec1 0x07: the stereo-packed form (15-byte mono frames)
    AdpcmOldest,            // codec 0x0A at version 0: state area, channels one after another
    AdpcmR1,                // version 1: offset table, 4-byte history prefix, + 128 rounding
    AdpcmR2,                // version 2 desktop: offset table, no prefix, no rounding
    AdpcmR3,                // GSTR header: as R2 with big-endian block fields
    Ima,                    // desktop codec1 0x02, version 0
    FixedLayoutPcm,         // PATl header with a TMpl section, planar 16-bit PCM
    FixedLayoutIma,         // PATl header with a TMxl section, IMA
    PsAdpcmOldest,          // first disc console, version 0: equal parts after a 16-byte header
    PsAdpcmTable,           // second disc console, version 1: offset table
    DspAdpcmBigEndian,      // big-endian console default: big-endian coefficients
    DspAdpcmPrefixed,       // little-endian handheld: 4 bytes of stored history per channel
    Vadpcm,                 // cartridge console with a version tag 1: codebooks, offset table
    FixedIma,               // little-endian console naming codec 0x14
    FixedImaBigEndian,      // big-endian console naming codec 0x14: frame headers stay LE
};

std::string StreamKindName(StreamKind kind);

struct StreamRecipe {
    StreamKind kind = StreamKind::AdpcmR2;
    int channels = 1;
    // Samples per block; PS-ADPCM blocks hold whole frames, so their counts are rounded up to
    // a multiple of 28.
    std::vector<std::uint32_t> blockCounts{28};
    bool bigEndianSizes = false;
    bool leadingField = false;                   // an unknown u32 before "PT"
    bool writeSampleRate = true;                 // false: leave the rate to the platform default
    std::optional<std::uint32_t> sampleRate;     // the rate written (else one the seed varies)
    bool writeTotal = true;                      // the total-samples tag
    std::optional<std::uint32_t> totalOverride;  // a total other than the sum of the blocks
    int pcmFrameEvery = 0;     // per-channel ADPCM: every n-th frame uncompressed (0xEE)
    int silentFrameEvery = 0;  // PS-ADPCM: every n-th frame flagged silent
    bool cutEndBlock = true;   // end just past the byte 0x08 of the end block, as extracted
    std::uint32_t seed = 1;    // varies the signal
    // The loop tags (0x86 start, 0x87 inclusive end; the fixed-layout header's loop fields),
    // written when set.
    std::optional<std::uint32_t> loopStart;
    std::optional<std::uint32_t> loopEnd;
    // A loop block ("SCLl") before each data block that starts at one of these samples.
    std::vector<std::uint32_t> loopBlocksAt;
};

struct EncodedStream {
    std::vector<std::uint8_t> bytes;
    std::vector<std::int16_t> signal;    // what was encoded, interleaved in stream order
    std::vector<std::int16_t> expected;  // what a decoder must output, interleaved in stream order
    std::uint32_t sampleRate = 0;
};

EncodedStream EncodeStream(const StreamRecipe& recipe);

// The samples of a test signal: a few tones per channel that move between channels, loud enough
// to reach the clamps now and then.
std::vector<std::int16_t> MakeSignal(std::size_t frames, int channels, std::uint32_t seed);

// Reads a WAV file made by the converter back into its format and interleaved samples.
struct ParsedWav {
    bool valid = false;
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t channelMask = 0;
    std::vector<std::int16_t> samples;
};
ParsedWav ParseWav(const std::vector<std::uint8_t>& wav);

// Stream-order samples rearranged into the order a WAV file keeps its channels in.
std::vector<std::int16_t> ToWavOrder(const std::vector<std::int16_t>& samples, int channels);

}  // namespace testsupport
