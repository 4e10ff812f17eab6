#pragma once

// Where a data block ("SCDl") keeps each channel's bytes, and how many samples it adds. From
// header version 1 on, a block carries a channel-offset table after its sample count and every
// layout reads it; the layouts differ in what version 0 streams do, and in a few exceptions
// noted below. Only this file reads a block's count, table and channel starts.

#include <cstdint>
#include <span>

#include "sx/CodecDecoder.h"
#include "sx/Status.h"
#include "sx/StreamInfo.h"

namespace sx {

// Real blocks hold far fewer samples; a larger count field marks a corrupt block.
constexpr std::uint32_t kMaxBlockSamples = 0xFFFF;

enum class BlockLayout {
    // Channel c at its table entry; version 0 streams are not decoded.
    OffsetTable,
    // Samples interleaved, 1 or 2 bytes each. Version 0: channel c's first sample at
    // 0x0C + c × sample bytes. With a table, channel c's first sample at its entry. Either way
    // the codec steps over the other channels' samples.
    Interleaved8,
    Interleaved16,
    // Version 0: channel c's `count` samples of 1 or 2 bytes at 0x0C + c × count × sample bytes.
    Planar8,
    Planar16,
    // Version 0: 8 bytes of stored state at 0x0C, then each channel's 15-byte frames
    // (ceil(count / 28) of them), one channel after the other, from 0x14.
    StateAreaFrames,
    // Version 0 only, 1 or 2 channels: 8 bytes of stored state at 0x0C (the codec may read it
    // from DataBlock::bytes), then data that the channels share, from 0x14 (areas[0]).
    StateAreaShared,
    // The count field is not used: a block holds floor((size - 0x10) / channels / 16) frames of
    // 16 bytes and 28 samples per channel. Version 0: 16 bytes of block header, then one equal
    // part per channel.
    EqualParts,
    // Version 0: a single channel, from 0x0C.
    MonoAt0x0C,
    // One elementary stream carries one or two channels, at the first table entry (areas[0]);
    // the second entry, if any, is not an offset. Three or more channels: one stream per
    // channel at its entry. Version 0 streams are not decoded.
    SharedStream,
    // Not known: the codec is not decoded here and its layout does not matter.
    Unknown,
};

// Status::Ok when streams of this header version and channel count can be read in `layout`;
// else the refusal (Status::UnsupportedLayout, Status::UnsupportedChannels or
// Status::MonoOnlyInVersion0), for the codec whose id the caller puts into Problem::codec.
Problem CheckLayout(const StreamInfo& info, BlockLayout layout);

// Reads a whole data block (id, size field and payload): its count and each channel's bytes.
// A block whose count is 0 adds nothing; its layout is then not looked at. On failure (a cut
// status) the block yields nothing. Never reads outside `bytes`.
Problem ReadDataBlock(const StreamInfo& info, BlockLayout layout,
                      std::span<const std::uint8_t> bytes, DataBlock& block);

}  // namespace sx
