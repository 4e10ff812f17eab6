#include "sx/codecs/Decoder.h"

#include <algorithm>

#include "sx/BlockDecoder.h"
#include "sx/BlockReader.h"
#include "sx/CodecTable.h"
#include "sx/codecs/CodecFactories.h"

namespace sx {
namespace {

// The most frames the stream may still hand over: up to the header's total, or without one up
// to the sum of the counts of the blocks decoded so far; never more than the output wants.
std::uint64_t Room(const StreamInfo& info, const BlockDecoder& decoder,
                   const LoopSequencer& output) {
    const std::uint64_t stream =
        info.totalSamples ? std::uint64_t{*info.totalSamples} : decoder.CountsSoFar();
    const std::uint64_t left = stream > output.Taken() ? stream - output.Taken() : 0;
    return std::min(left, output.Wanted());
}

bool TakeDecoded(const StreamInfo& info, const BlockDecoder& decoder, LoopSequencer& output) {
    const std::uint64_t take = std::min(decoder.Frames(), Room(info, decoder, output));
    return output.Take(decoder.Samples().data(), static_cast<std::size_t>(take));
}

// Walks the data blocks and hands over their samples until the stream ends, breaks off, holds
// `limit` frames, or the output has all it wants; returns the problem that ended it early, if
// any.
Problem WalkBlocks(BlockReader& reader, const StreamInfo& info, std::uint64_t limit,
                   BlockDecoder& decoder, LoopSequencer& output) {
    while (output.Taken() < limit && output.Wanted() > 0) {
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
        if (!TakeDecoded(info, decoder, output)) {
            return output.Failure();
        }
    }
    return Problem{};
}

std::unique_ptr<AudioWriter> MakeWriter(ByteSink& sink, const StreamInfo& info,
                                        const OutputOptions& options,
                                        std::optional<LoopPoints> named,
                                        std::optional<std::uint64_t> length) {
    if (options.format == OutputFormat::Flac) {
        return std::make_unique<FlacWriter>(
            sink, FlacFormat{info.sampleRate, info.channels, options.flacLevel, named, length});
    }
    return std::make_unique<WavWriter>(sink, WavFormat{info.sampleRate, info.channels, named});
}

bool Repeats(const LoopPlan& plan) {
    return plan.mode == LoopMode::Repeat || plan.mode == LoopMode::Ending;
}

}  // namespace

Problem WriteStreamSamples(BlockReader& reader, const StreamInfo& info, BlockDecoder& decoder,
                           LoopSequencer& output) {
    const std::uint64_t limit = info.totalSamples.value_or(UINT64_MAX);
    Problem problem = WalkBlocks(reader, info, limit, decoder, output);
    if (problem.status != Status::Ok && !IsCut(problem.status)) {
        return problem;
    }
    // A decoder may hold back samples of good blocks until the blocks are over, also when a
    // damaged block ended the walk.
    if (output.Taken() < limit && output.Wanted() > 0) {
        const Problem flushed = decoder.Flush();
        if (flushed.status != Status::Ok) {
            if (problem.status == Status::Ok) {
                problem = flushed;
            }
        } else if (!TakeDecoded(info, decoder, output)) {
            return output.Failure();
        }
    }
    if (problem.status != Status::Ok) {
        return problem;
    }
    if (output.Capped() && limit > output.Taken()) {
        return Problem{Status::WavSizeLimit, output.Taken()};
    }
    if (info.totalSamples && output.Taken() < *info.totalSamples && output.Wanted() > 0) {
        return Problem{Status::FewerSamplesThanHeader, output.Taken()};
    }
    return Problem{};
}

Problem WriteStreamSamples(BlockReader& reader, const StreamInfo& info, BlockDecoder& decoder,
                           AudioWriter& writer) {
    LoopSequencer once(writer, LoopPlan{}, nullptr, true, info.channels);
    return WriteStreamSamples(reader, info, decoder, once);
}

bool DecodeResult::KeepOutput() const {
    return problem.status == Status::Ok || (IsCut(problem.status) && frames > 0);
}

DecodeResult DecodeStream(ByteSource& source, ByteSink& sink, const OutputOptions& options) {
    DecodeResult result;
    BlockReader reader(source);
    HeaderResult header = reader.ReadHeader();
    result.info = header.info;
    if (header.problem.status != Status::Ok) {
        result.problem = header.problem;
        return result;
    }
    const StreamInfo& info = result.info;
    result.problem = CheckDecodable(info);
    if (result.problem.status != Status::Ok) {
        return result;
    }
    std::unique_ptr<CodecDecoder> codec = MakeDecoder(info, result.problem);
    if (codec == nullptr) {
        return result;
    }
    BlockDecoder decoder(info, std::move(codec));

    // The loop: used when an option asks for it, or named in a FLAC file, which costs nothing.
    const LoopCheck check = CheckLoop(info);
    const bool loopAsked =
        options.loop.mode != LoopMode::Once || options.format == OutputFormat::Flac;
    const bool usable =
        check.kind == LoopCheck::Kind::Loop || check.kind == LoopCheck::Kind::Unchecked;
    const bool confirmed = check.kind == LoopCheck::Kind::Loop;
    if (loopAsked && check.kind == LoopCheck::Kind::Ignored) {
        result.loopIgnored = check.reason;
    }
    LoopPlan plan;
    if (usable) {
        plan = PlanLoop(options.loop, check.points, info.sampleRate);
    }
    std::optional<LoopPoints> named;
    if (usable && (plan.mode == LoopMode::KeepPoints ||
                   (plan.mode == LoopMode::Once && options.format == OutputFormat::Flac))) {
        named = check.points;
    }
    const std::optional<std::uint64_t> length = PlannedLength(
        plan, info.totalSamples ? std::optional<std::uint64_t>(*info.totalSamples) : std::nullopt);
    const std::unique_ptr<AudioWriter> writer = MakeWriter(sink, info, options, named, length);
    if (confirmed && Repeats(plan) && length && *length > writer->MaxFrames()) {
        result.problem = Problem{Status::LoopedOutputTooLong, *length};
        return result;
    }

    std::unique_ptr<FrameStore> store;
    if (LoopSequencer::NeedsStore(plan, confirmed)) {
        const std::uint64_t samples = (plan.loop.end - plan.loop.start) * info.channels;
        if (!options.spill || samples * sizeof(std::int16_t) <= options.bodyMemoryBytes) {
            store = std::make_unique<MemoryFrameStore>(
                samples * sizeof(std::int16_t) <= options.bodyMemoryBytes ? samples : 0);
        } else {
            store = options.spill();
        }
        if (store == nullptr) {
            result.problem = Problem{Status::LoopStoreFailed};
            return result;
        }
    }
    LoopSequencer sequence(*writer, plan, store.get(), confirmed, info.channels);
    if (!writer->Begin()) {
        result.problem = writer->Failure();
        return result;
    }
    result.problem = WriteStreamSamples(reader, info, decoder, sequence);
    if ((result.problem.status == Status::Ok || IsCut(result.problem.status)) && !sequence.End()) {
        result.problem = sequence.Failure();
    }
    result.frames = writer->FramesWritten();
    result.decodedFrames = sequence.Taken();
    if (result.KeepOutput() && !writer->Finish()) {
        result.problem = writer->Failure();
    }
    // A loop whose end the stream never reached was not used: the stream is cut short, or the
    // header gave no total to check the loop against and the blocks ended before it. A looped
    // output that ends before the loop end needs no more than it had.
    const bool needsEnd = !(plan.mode == LoopMode::Repeat && plan.total <= plan.loop.end);
    if (loopAsked && usable && needsEnd && result.decodedFrames < check.points.end) {
        result.loopIgnored = LoopEndPastText(check.points, result.decodedFrames);
    }
    return result;
}

MemoryOutput DecodeToMemory(std::span<const std::uint8_t> stream, const OutputOptions& options) {
    MemorySource source(stream);
    VectorSink sink;
    MemoryOutput output;
    output.result = DecodeStream(source, sink, options);
    if (output.result.KeepOutput()) {
        output.bytes = std::move(sink.Bytes());
    }
    return output;
}

MemoryDecode DecodeToWav(std::span<const std::uint8_t> stream) {
    MemoryOutput output = DecodeToMemory(stream, OutputOptions{});
    return MemoryDecode{output.result, std::move(output.bytes)};
}

}  // namespace sx
