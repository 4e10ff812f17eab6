#pragma once

// The converter's decoding, from a stream's bytes to a WAV or FLAC file:
//
//   sx::MemorySource source(streamBytes);         // or a FileSource (sx/program/InputFile.h)
//   sx::VectorSink sink;                          // or an OutputFile (sx/program/OutputFile.h)
//   sx::OutputOptions options;                    // WAV, once; or FLAC, loops, a fade
//   const sx::DecodeResult result = sx::DecodeStream(source, sink, options);
//   if (!result.KeepOutput()) return sx::Describe(result.problem);

// The whole conversion of one stream, from any byte source to any byte sink, and the same from
// memory to memory. One pipeline, whatever the output:
//
//   blocks -> codec -> decoded frames, cut to the stream's length (WriteStreamSamples)
//          -> LoopSequencer: once, or the loop body N times with a fade, or N times and the
//             stream's ending (the body kept in a FrameStore: memory, or a file past a bound)
//          -> AudioWriter: WavWriter (with a sampler chunk for the loop on request) or
//             FlacWriter (with loop comments), streaming into the ByteSink.
//
// Nothing holds the output whole: frames go out as they are decoded, and the repeats as soon as
// the loop end has been decoded.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sx/AudioWriter.h"
#include "sx/BlockDecoder.h"
#include "sx/BlockReader.h"
#include "sx/ByteSource.h"
#include "sx/FrameStore.h"
#include "sx/Loop.h"
#include "sx/LoopSequencer.h"
#include "sx/Status.h"
#include "sx/StreamInfo.h"
#include "sx/WavWriter.h"
#include "sx/codecs/FlacWriter.h"

namespace sx {

enum class OutputFormat { Wav, Flac };

struct OutputOptions {
    OutputFormat format = OutputFormat::Wav;
    unsigned flacLevel = kDefaultFlacLevel;
    LoopOptions loop;
    // Makes the store for a loop body of more than bodyMemoryBytes; without it every body is
    // kept in memory. Returns nothing when no store can be made.
    std::function<std::unique_ptr<FrameStore>()> spill;
    std::uint64_t bodyMemoryBytes = kLoopBodyMemoryBytes;
};

struct DecodeResult {
    // Status::Ok; a cut (the stream broke off, what decoded before is in the output); or a
    // refusal or failure (nothing usable was written).
    Problem problem;
    StreamInfo info;
    std::uint64_t frames = 0;         // written to the output
    std::uint64_t decodedFrames = 0;  // of the stream, decoded and used
    // Why the stream's loop points were not used where the options would have used them (any
    // loop option, or FLAC output, which names the loop): the end of "loop points ignored: ...".
    // Empty when they were used, or the stream names no loop.
    std::string loopIgnored;

    // True when the sink holds a complete file worth keeping: a clean decode, or a cut one that
    // kept at least one sample.
    bool KeepOutput() const;
};

// Decodes the stream that `source` holds and writes it to `sink` as `options` say. Reads the
// stream once, front to back, one block at a time.
DecodeResult DecodeStream(ByteSource& source, ByteSink& sink, const OutputOptions& options = {});

// The walk over the data blocks, once the header is read: decodes each block and hands its
// samples to `output`, cut to the stream's length (the header's total, else the sum of the
// blocks' counts) and to what the output still wants, lets the decoder hand over what it still
// holds when the blocks are over, and says what ended the stream early (a cut keeps what was
// written) or short of its total.
Problem WriteStreamSamples(BlockReader& reader, const StreamInfo& info, BlockDecoder& decoder,
                           LoopSequencer& output);
// The same for the stream written once.
Problem WriteStreamSamples(BlockReader& reader, const StreamInfo& info, BlockDecoder& decoder,
                           AudioWriter& writer);

struct MemoryOutput {
    DecodeResult result;
    std::vector<std::uint8_t> bytes;  // empty unless result.KeepOutput()
};

// Decodes a stream held in memory into the bytes of the output file.
MemoryOutput DecodeToMemory(std::span<const std::uint8_t> stream, const OutputOptions& options);

struct MemoryDecode {
    DecodeResult result;
    std::vector<std::uint8_t> wav;  // empty unless result.KeepOutput()
};

// Decodes a stream held in memory into the bytes of a WAV file.
MemoryDecode DecodeToWav(std::span<const std::uint8_t> stream);

}  // namespace sx
