#pragma once

// Test-only streams of the MPEG-based codecs: a header naming the codec, and data blocks with
// the channel-offset table whose areas hold the given bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tests/support/sx/MpegTestEncoders.h"

namespace testsupport {

constexpr std::uint32_t kCodecMpegLayer2 = 0x0F;
constexpr std::uint32_t kCodecMpegLayer3 = 0x10;
constexpr std::uint32_t kCodecL3Custom = 0x17;

struct MpegBlock {
    std::uint32_t count = 0;
    // One area for 1 or 2 channels (the one stream carries both); one per channel for more.
    std::vector<Bytes> areas;
};

struct MpegStreamRecipe {
    std::uint32_t codec = kCodecMpegLayer2;
    int channels = 2;
    int sampleRate = 44100;
    std::optional<std::uint32_t> total;      // the total-samples tag, when there is one
    std::optional<std::uint32_t> loopStart;  // the loop tags, when there are any
    std::optional<std::uint32_t> loopEnd;
    bool bigEndianFields = false;  // a big-endian console's block fields
    std::vector<MpegBlock> blocks;
};

// A stream of these blocks whose header total is the sum of their counts.
MpegStreamRecipe RecipeOfBlocks(std::uint32_t codec, int channels, int sampleRate,
                                std::vector<MpegBlock> blocks);

// The whole stream, ending just past the end block's byte 0x08 as the player extracts it.
Bytes BuildMpegStream(const MpegStreamRecipe& recipe);

// The same in pieces, for streams too long to hold: the header block, each data block (of
// recipe.blocks or any other), and the end as the player extracts it.
Bytes MpegHeaderBlock(const MpegStreamRecipe& recipe);
Bytes MpegDataBlock(const MpegStreamRecipe& recipe, const MpegBlock& block);
inline constexpr std::array<std::uint8_t, 5> kMpegExtractedEnd{'S', 'C', 'E', 'l', 0x08};

// Frames (or granule frames) grouped `perBlock` to a block of one stream, each block counting
// `samplesPerItem` per item, less `firstBlockDelay` in the first block.
std::vector<MpegBlock> IntoBlocks(const std::vector<Bytes>& items, std::size_t perBlock,
                                  std::uint32_t samplesPerItem, std::uint32_t firstBlockDelay);

// The sum of the blocks' counts.
std::uint32_t CountSum(const std::vector<MpegBlock>& blocks);

}  // namespace testsupport
