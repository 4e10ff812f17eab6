#include "sx/codecs/Decoder.h"

#include <algorithm>

#include "sx/BlockDecoder.h"
#include "sx/BlockReader.h"
#include "sx/CodecTable.h"
#include "sx/codecs/CodecFactories.h"

namespace sx {
namespace {

// The most frames the stream may still write: up to the header's total, or without one up to
// the sum of the counts of the blocks decoded so far; never past what a WAV file holds.
std::uint64_t Room(const StreamInfo& info, const BlockDecoder& decoder, const WavWriter& writer) {
    const std::uint64_t stream =
        info.totalSamples ? std::uint64_t{*info.totalSamples} : decoder.CountsSoFar();
    const std::uint64_t length = std::min(stream, writer.MaxFrames());
    return length > writer.FramesWritten() ? length - writer.FramesWritten() : 0;
}

bool WriteDecoded(const StreamInfo& info, const BlockDecoder& decoder, WavWriter& writer) {
    const std::uint64_t take = std::min(decoder.Frames(), Room(info, decoder, writer));
    return writer.Write(decoder.Samples().data(), take);
}

// Walks the data blocks and writes their samples until the stream ends, breaks off, or holds
// `limit` frames; returns the problem that ended it early, if any.
Problem WalkBlocks(BlockReader& reader, const StreamInfo& info, std::uint64_t limit,
                   BlockDecoder& decoder, WavWriter& writer) {
    while (writer.FramesWritten() < limit) {
        const BlockReader::Step step = reader.Next();
        if (step == BlockReader::Step::End) {
            break;
        }
        if (step == BlockReader::Step::Problem) {
            return reader.LastProblem();
        }
        if (reader.BlockId() != reader.Ids().data) {
            continue;  // count, loop and foreign blocks carry nothing to decode
        }
        Problem problem = decoder.Decode(reader.Block());
        if (problem.status != Status::Ok) {
            problem.offset = reader.BlockOffset();
            return problem;
        }
        if (!WriteDecoded(info, decoder, writer)) {
            return Problem{Status::WriteError};
        }
    }
    return Problem{};
}

}  // namespace

Problem WriteStreamSamples(BlockReader& reader, const StreamInfo& info, BlockDecoder& decoder,
                           WavWriter& writer) {
    const std::uint64_t limit =
        std::min<std::uint64_t>(info.totalSamples.value_or(UINT64_MAX), writer.MaxFrames());
    Problem problem = WalkBlocks(reader, info, limit, decoder, writer);
    // A decoder may hold back samples of good blocks until the blocks are over, also when a
    // damaged block ended the walk.
    const bool keepGoing = problem.status == Status::Ok || IsCut(problem.status);
    if (keepGoing && writer.FramesWritten() < limit) {
        const Problem flushed = decoder.Flush();
        if (flushed.status != Status::Ok) {
            if (problem.status == Status::Ok) {
                problem = flushed;
            }
        } else if (!WriteDecoded(info, decoder, writer)) {
            return Problem{Status::WriteError};
        }
    }
    if (problem.status != Status::Ok) {
        return problem;
    }
    if (writer.FramesWritten() >= writer.MaxFrames() &&
        info.totalSamples.value_or(UINT64_MAX) > writer.MaxFrames()) {
        return Problem{Status::WavSizeLimit, writer.FramesWritten()};
    }
    if (info.totalSamples && writer.FramesWritten() < *info.totalSamples) {
        return Problem{Status::FewerSamplesThanHeader, writer.FramesWritten()};
    }
    return Problem{};
}

bool DecodeResult::KeepOutput() const {
    return problem.status == Status::Ok || (IsCut(problem.status) && frames > 0);
}

DecodeResult DecodeStream(ByteSource& source, ByteSink& sink) {
    DecodeResult result;
    BlockReader reader(source);
    HeaderResult header = reader.ReadHeader();
    result.info = header.info;
    if (header.problem.status != Status::Ok) {
        result.problem = header.problem;
        return result;
    }
    result.problem = CheckDecodable(result.info);
    if (result.problem.status != Status::Ok) {
        return result;
    }
    std::unique_ptr<CodecDecoder> codec = MakeDecoder(result.info, result.problem);
    if (codec == nullptr) {
        return result;
    }
    BlockDecoder decoder(result.info, std::move(codec));
    WavWriter writer(sink, WavFormat{result.info.sampleRate, result.info.channels});
    if (!writer.Begin()) {
        result.problem = Problem{Status::WriteError};
        return result;
    }
    result.problem = WriteStreamSamples(reader, result.info, decoder, writer);
    result.frames = writer.FramesWritten();
    if (result.KeepOutput() && !writer.Finish()) {
        result.problem = Problem{Status::WriteError};
    }
    return result;
}

MemoryDecode DecodeToWav(std::span<const std::uint8_t> stream) {
    MemorySource source(stream);
    VectorSink sink;
    MemoryDecode decoded;
    decoded.result = DecodeStream(source, sink);
    if (decoded.result.KeepOutput()) {
        decoded.wav = std::move(sink.Bytes());
    }
    return decoded;
}

}  // namespace sx
