#include "sx/BlockLayout.h"

#include "sx/ByteOrder.h"

namespace sx {
namespace {

constexpr std::size_t kCountAt = 0x08;
constexpr std::size_t kTableAt = 0x0C;
constexpr std::size_t kTableEntryBytes = 4;
// The oldest layouts keep 8 bytes of per-channel state (stored ADPCM history, or an IMA
// predictor and step index) at 0x0C, whatever the channel count, and the coded data from 0x14.
constexpr std::size_t kStateAreaDataAt = 0x14;
constexpr std::size_t kHistoryPrefixBytes = 4;
constexpr std::size_t kAdpcmFrameBytes = 15;
constexpr std::size_t kAdpcmFrameSamples = 28;
// PS-ADPCM blocks: a 16-byte block header in version 0, and 16-byte frames of 28 samples.
constexpr std::size_t kPartsAt = 0x10;
constexpr std::size_t kPartFrameBytes = 16;
constexpr std::size_t kPartFrameSamples = 28;

bool NeedsTable(BlockLayout layout) {
    return layout == BlockLayout::OffsetTable || layout == BlockLayout::SharedStream;
}

// The samples of a block whose count comes from its size.
std::uint32_t CountFromSize(std::size_t size, std::uint32_t channels) {
    if (size < kPartsAt) {
        return 0;
    }
    return static_cast<std::uint32_t>((size - kPartsAt) / channels / kPartFrameBytes *
                                      kPartFrameSamples);
}

// Channel c at start + c × stride, to the end of the block.
Status ChannelsFrom(std::span<const std::uint8_t> bytes, std::uint32_t channels, std::size_t start,
                    std::uint64_t stride, DataBlock& block) {
    for (std::uint32_t ch = 0; ch < channels; ++ch) {
        // The stride grows with a count from the file: compute it wide and check it first.
        const std::uint64_t at = start + ch * stride;
        if (at > bytes.size()) {
            return Status::FramesPastBlock;
        }
        block.areas[ch] = bytes.subspan(static_cast<std::size_t>(at));
    }
    return Status::Ok;
}

Status ChannelsFromTable(const StreamInfo& info, BlockLayout layout,
                         std::span<const std::uint8_t> bytes, DataBlock& block) {
    const std::size_t dataAt = kTableAt + kTableEntryBytes * info.channels;
    if (bytes.size() < dataAt) {
        return Status::BlockTooShort;
    }
    // One or two channels in one elementary stream: only the first entry is an offset.
    const std::uint32_t entries =
        layout == BlockLayout::SharedStream && info.channels <= 2 ? 1 : info.channels;
    for (std::uint32_t ch = 0; ch < entries; ++ch) {
        const std::uint32_t offset =
            LoadU32(&bytes[kTableAt + kTableEntryBytes * ch], info.fieldsBigEndian);
        // The offset comes from the file: the channel must start inside the block.
        if (offset > bytes.size() - dataAt) {
            return Status::ChannelOutsideBlock;
        }
        std::span<const std::uint8_t> area = bytes.subspan(dataAt + offset);
        if (info.historyPrefix) {
            // The stored history is skipped: the running state carries over from the last block.
            if (area.size() < kHistoryPrefixBytes) {
                return Status::FramesPastBlock;
            }
            area = area.subspan(kHistoryPrefixBytes);
        }
        block.areas[ch] = area;
    }
    return Status::Ok;
}

Status ChannelsWithoutTable(const StreamInfo& info, BlockLayout layout,
                            std::span<const std::uint8_t> bytes, DataBlock& block) {
    const std::uint32_t channels = info.channels;
    const std::uint64_t count = block.count;
    switch (layout) {
        case BlockLayout::Interleaved8:
            return ChannelsFrom(bytes, channels, kTableAt, 1, block);
        case BlockLayout::Interleaved16:
            return ChannelsFrom(bytes, channels, kTableAt, 2, block);
        case BlockLayout::Planar8:
            return ChannelsFrom(bytes, channels, kTableAt, count, block);
        case BlockLayout::Planar16:
            return ChannelsFrom(bytes, channels, kTableAt, 2 * count, block);
        case BlockLayout::StateAreaFrames: {
            if (bytes.size() < kStateAreaDataAt) {
                return Status::BlockTooShort;
            }
            const std::uint64_t frames = (count + kAdpcmFrameSamples - 1) / kAdpcmFrameSamples;
            return ChannelsFrom(bytes, channels, kStateAreaDataAt, frames * kAdpcmFrameBytes,
                                block);
        }
        case BlockLayout::StateAreaShared:
            if (bytes.size() < kStateAreaDataAt) {
                return Status::BlockTooShort;
            }
            block.areas[0] = bytes.subspan(kStateAreaDataAt);
            return Status::Ok;
        case BlockLayout::EqualParts: {
            // The count is not 0, so the block holds at least its 16-byte header.
            const std::size_t part = (bytes.size() - kPartsAt) / channels;
            for (std::uint32_t ch = 0; ch < channels; ++ch) {
                block.areas[ch] = bytes.subspan(kPartsAt + ch * part, part);
            }
            return Status::Ok;
        }
        case BlockLayout::MonoAt0x0C:
            block.areas[0] = bytes.subspan(kTableAt);
            return Status::Ok;
        case BlockLayout::OffsetTable:
        case BlockLayout::SharedStream:
        case BlockLayout::Unknown:
            break;
    }
    // CheckLayout refuses these streams before any block is read.
    return Status::BlockTooShort;
}

}  // namespace

Problem CheckLayout(const StreamInfo& info, BlockLayout layout) {
    if (NeedsTable(layout) && !info.offsetTable) {
        return Problem{Status::UnsupportedLayout, info.version};
    }
    // The stored state of these blocks has room for two channels, and they have no table.
    if (layout == BlockLayout::StateAreaShared) {
        if (info.offsetTable) {
            return Problem{Status::UnsupportedLayout, info.version};
        }
        if (info.channels > 2) {
            return Problem{Status::UnsupportedChannels, info.channels};
        }
    }
    // Where the channels of a multi-channel block without a table lie is not known.
    if (layout == BlockLayout::MonoAt0x0C && !info.offsetTable && info.channels > 1) {
        return Problem{Status::MonoOnlyInVersion0, info.channels};
    }
    return Problem{};
}

Problem ReadDataBlock(const StreamInfo& info, BlockLayout layout,
                      std::span<const std::uint8_t> bytes, DataBlock& block) {
    block = DataBlock{};
    block.bytes = bytes;
    if (layout == BlockLayout::EqualParts) {
        block.count = CountFromSize(bytes.size(), info.channels);
    } else {
        if (bytes.size() < kTableAt) {
            return Problem{Status::BlockTooShort};
        }
        block.count = LoadU32(&bytes[kCountAt], info.fieldsBigEndian);
        // The count comes from the file and sizes the sample buffers: bound it first.
        if (block.count > kMaxBlockSamples) {
            return Problem{Status::BlockCountTooLarge, block.count};
        }
    }
    if (block.count == 0) {
        // Nothing to decode, so nothing of the layout to find: an empty block may omit it.
        return Problem{};
    }
    const Status status = info.offsetTable ? ChannelsFromTable(info, layout, bytes, block)
                                           : ChannelsWithoutTable(info, layout, bytes, block);
    if (status != Status::Ok) {
        block.count = 0;
        return Problem{status};
    }
    return Problem{};
}

}  // namespace sx
