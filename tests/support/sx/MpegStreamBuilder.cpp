/*
 * Assembles test streams for the MPEG-based codecs from a header block, one data block per
 * MpegBlock, and fixed end bytes. Both block kinds begin with a four-byte tag and a four-byte
 * size. PadAndSize fills in that size last, once padding has made the block a multiple of four
 * bytes. IntoBlocks and RecipeOfBlocks turn a list of frames into blocks and into a recipe whose
 * total is the sum of the block counts, ready for BuildMpegStream.
 */
#include "tests/support/sx/MpegStreamBuilder.h"

namespace testsupport {
namespace {

// Writes v in four bytes, most significant first when bigEndian and least significant first
// otherwise: 0x12345678 gives 12 34 56 78 or 78 56 34 12.
void Put32(Bytes& out, std::uint32_t v, bool bigEndian) {
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

// Pads with zero bytes to a multiple of 4, then writes the padded length, header included,
// little-endian into bytes 4 to 7 whatever the recipe's field order; a 10-byte block becomes 12
// bytes with size 12.
void PadAndSize(Bytes& block) {
    while (block.size() % 4 != 0) {
        block.push_back(0);
    }
    const auto size = static_cast<std::uint32_t>(block.size());
    for (int i = 0; i < 4; ++i) {
        block[4 + std::size_t(i)] = static_cast<std::uint8_t>(size >> (8 * i));
    }
}

}  // namespace

Bytes MpegHeaderBlock(const MpegStreamRecipe& recipe) {
    Bytes h{'S', 'C', 'H', 'l', 0, 0, 0, 0, 'P', 'T'};
    // Desktop platform (little-endian fields) at version 3, or the big-endian console of the
    // second generation at version 2.
    if (recipe.bigEndianFields) {
        h.insert(h.end(), {0x06, 0x00, 0xFD, 0x80, 0x01, 0x02});
    } else {
        h.insert(h.end(), {0x00, 0x00, 0xFD, 0x80, 0x01, 0x03});
    }
    const auto rate = static_cast<std::uint32_t>(recipe.sampleRate);
    // Channels and codec take one byte each after their tag and length byte; the rate takes two
    // bytes, high byte first, so 22050 is written 0x56 0x22.
    h.insert(h.end(), {0x82, 0x01, static_cast<std::uint8_t>(recipe.channels), 0x84, 0x02,
                       static_cast<std::uint8_t>(rate >> 8), static_cast<std::uint8_t>(rate), 0xA0,
                       0x01, static_cast<std::uint8_t>(recipe.codec)});
    for (const auto& [tag, value] :
         {std::pair{0x85, recipe.total}, std::pair{0x86, recipe.loopStart},
          std::pair{0x87, recipe.loopEnd}}) {
        // Each optional tag is written only when set, with length 4 and a big-endian value
        // regardless of bigEndianFields.
        if (value) {
            h.push_back(static_cast<std::uint8_t>(tag));
            h.push_back(0x04);
            Put32(h, *value, true);
        }
    }
    h.push_back(0xFF);
    PadAndSize(h);
    return h;
}

Bytes MpegDataBlock(const MpegStreamRecipe& recipe, const MpegBlock& block) {
    const bool be = recipe.bigEndianFields;
    Bytes b{'S', 'C', 'D', 'l', 0, 0, 0, 0};
    // Unlike the block size, the count and the offsets follow bigEndianFields.
    Put32(b, block.count, be);
    // Offsets from the end of the table. With one stream for two channels the second entry is
    // not an offset (a size or configuration value in real streams): put one there that would
    // mislead a reader that used it.
    std::uint32_t offset = 0;
    for (int c = 0; c < recipe.channels; ++c) {
        if (block.areas.size() == 1 && c > 0) {
            Put32(b, 0x7FFF0000u, be);
            continue;
        }
        Put32(b, offset, be);
        // Offsets accumulate area sizes: areas of 300 and 200 bytes get offsets 0 and 300.
        offset += static_cast<std::uint32_t>(block.areas[std::size_t(c)].size());
    }
    for (const Bytes& area : block.areas) {
        b.insert(b.end(), area.begin(), area.end());
    }
    PadAndSize(b);
    return b;
}

Bytes BuildMpegStream(const MpegStreamRecipe& recipe) {
    Bytes out = MpegHeaderBlock(recipe);
    for (const MpegBlock& block : recipe.blocks) {
        const Bytes b = MpegDataBlock(recipe, block);
        out.insert(out.end(), b.begin(), b.end());
    }
    // The end is appended with no padding or size, only the five bytes the player keeps.
    out.insert(out.end(), kMpegExtractedEnd.begin(), kMpegExtractedEnd.end());
    return out;
}

std::vector<MpegBlock> IntoBlocks(const std::vector<Bytes>& items, std::size_t perBlock,
                                  std::uint32_t samplesPerItem, std::uint32_t firstBlockDelay) {
    std::vector<MpegBlock> blocks;
    for (std::size_t at = 0; at < items.size(); at += perBlock) {
        MpegBlock block;
        Bytes area;
        std::uint32_t count = 0;
        for (std::size_t i = at; i < at + perBlock && i < items.size(); ++i) {
            area.insert(area.end(), items[i].begin(), items[i].end());
            count += samplesPerItem;
        }
        // Only the first block loses firstBlockDelay; the last block may hold fewer than perBlock
        // items and counts only those, e.g. 5 items two to a block at 576 give counts 1152, 1152,
        // 576.
        block.count = blocks.empty() ? count - firstBlockDelay : count;
        block.areas.push_back(std::move(area));
        blocks.push_back(std::move(block));
    }
    return blocks;
}

MpegStreamRecipe RecipeOfBlocks(std::uint32_t codec, int channels, int sampleRate,
                                std::vector<MpegBlock> blocks) {
    MpegStreamRecipe recipe;
    recipe.codec = codec;
    recipe.channels = channels;
    recipe.sampleRate = sampleRate;
    recipe.blocks = std::move(blocks);
    // The loop tags and bigEndianFields keep their defaults.
    recipe.total = CountSum(recipe.blocks);
    return recipe;
}

std::uint32_t CountSum(const std::vector<MpegBlock>& blocks) {
    std::uint32_t sum = 0;
    for (const MpegBlock& block : blocks) {
        // Summed in 32 bits, the width of the total tag written by MpegHeaderBlock.
        sum += block.count;
    }
    return sum;
}

}  // namespace testsupport
