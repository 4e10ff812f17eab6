#pragma once

// The whole conversion of one stream: header, block walk, codecs and WAV writing, from any
// byte source to any byte sink, and the same from memory to memory.

#include <cstdint>
#include <span>
#include <vector>

#include "sx/BlockDecoder.h"
#include "sx/BlockReader.h"
#include "sx/ByteSource.h"
#include "sx/Status.h"
#include "sx/StreamInfo.h"
#include "sx/WavWriter.h"

namespace sx {

struct DecodeResult {
    // Status::Ok; a cut (the stream broke off, what decoded before is in the WAV); or a
    // refusal (nothing usable was written).
    Problem problem;
    StreamInfo info;
    std::uint64_t frames = 0;

    // True when the sink holds a complete WAV file worth keeping: a clean decode, or a cut one
    // that kept at least one sample.
    bool KeepOutput() const;
};

// Decodes the stream that `source` holds and writes it as a WAV file to `sink`. Reads the
// stream once, front to back, one block at a time.
DecodeResult DecodeStream(ByteSource& source, ByteSink& sink);

// The walk over the data blocks, once the header is read: decodes each block and writes its
// samples, cut to the stream's length (the header's total, else the sum of the blocks' counts),
// lets the decoder hand over what it still holds when the blocks are over, and says what ended
// the stream early (a cut keeps what was written) or short of its total.
Problem WriteStreamSamples(BlockReader& reader, const StreamInfo& info, BlockDecoder& decoder,
                           WavWriter& writer);

struct MemoryDecode {
    DecodeResult result;
    std::vector<std::uint8_t> wav;  // empty unless result.KeepOutput()
};

// Decodes a stream held in memory into the bytes of a WAV file.
MemoryDecode DecodeToWav(std::span<const std::uint8_t> stream);

}  // namespace sx
