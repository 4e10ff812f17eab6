#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {
class FileHandle;
}

namespace convert {

// What a stream's header says about it, read with the converter's own header parser, or why
// it could not be read.
struct StreamDetails {
    bool parsed = false;
    // Why the header could not be parsed, in words for the user; empty when it was.
    std::string reason;
    std::uint32_t codecId = 0;
    std::string codecName;  // as the converter names the codec in its messages
    std::uint32_t channels = 0;
    std::uint32_t sampleRate = 0;
    // The header's sample count per channel; nothing when the header gives none, since
    // counting them would mean decoding the whole stream.
    std::optional<std::uint32_t> samples;
    std::uint64_t sizeBytes = 0;  // end - start
    std::uint64_t start = 0;
    // The loop that the header names, by the converter's own rules: none (no loop end, or the
    // end that says "no loop"), a loop [loopStart, loopEnd) (checked against the sample count
    // when the header gives one), or loop points that name no loop inside the stream, with the
    // reason.
    enum class LoopState { None, Loop, Ignored };
    LoopState loop = LoopState::None;
    std::uint64_t loopStart = 0;
    std::uint64_t loopEnd = 0;  // the first sample after the loop
    std::string loopReason;     // Ignored: why
    // For a movie's language track, its code ("FR") from the header block's id, also when the
    // header cannot be parsed, and the language's English name ("French", or the code when it is
    // not known); both empty for a stream with the default ids.
    std::string language;
    std::string languageName;
};

// Reads the header block at the start of the stream that occupies [start, end) of the container
// and parses it. Only the head of the stream is read: a first piece of a few kilobytes, and the
// whole header block again when its size field says that it is longer (never more than the
// largest block that the converter accepts, about a megabyte, and never past end). Bytes that hold
// no header the parser accepts come back not parsed, with the parser's reason; so does a range
// whose end lies before its start. A container that cannot be opened or read throws the platform's
// error (platform::FileOpenError, platform::StreamReadError when the range runs past the
// container's end), as the extraction of the same stream would.
StreamDetails ReadStreamDetails(const std::string& containerPath, std::uint64_t start,
                                std::uint64_t end);

// The same, from the container open as container (the file a scan reads), for a caller that
// reads the headers of many streams: no open per stream.
StreamDetails ReadStreamDetails(const platform::FileHandle& container, std::uint64_t start,
                                std::uint64_t end);

// A length of samples at rate per second as m:ss.mmm ("1:23.456"), minutes not wrapped into
// hours, milliseconds rounded to nearest; "unknown" when the rate is 0.
std::string FormatLength(std::uint64_t samples, std::uint32_t rate);

// The lines that describe a stream to the user, each ended by '\n':
//   Language: <name> (<code>), or the code alone when its name is not known; for a language
//             track only, before the others
//   Codec: <name> (0x<id>)
//   Channels: <n>
//   Sample rate: <rate> Hz
//   Length: <m:ss.mmm>, or "unknown (the header gives no sample count)"
//   Loop: as DescribeLoop says it
//   Size: <n> bytes
//   Start offset: <n>
// or, for a header that could not be parsed:
//   Header not readable: <reason>
//   Size: <n> bytes
//   Start offset: <n>
std::string DescribeStream(const StreamDetails& details);

// The line that describes the stream's loop, ended by '\n', for a header that was parsed:
//   Loop: <m:ss.mmm> to <m:ss.mmm> (from sample <start>, <length> samples long)
//   Loop: none
//   Loop: ignored (<reason>)
std::string DescribeLoop(const StreamDetails& details);

}  // namespace convert
