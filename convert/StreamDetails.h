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
//   Codec: <name> (0x<id>)
//   Channels: <n>
//   Sample rate: <rate> Hz
//   Length: <m:ss.mmm>, or "unknown (the header gives no sample count)"
//   Size: <n> bytes
//   Start offset: <n>
// or, for a header that could not be parsed:
//   Header not readable: <reason>
//   Size: <n> bytes
//   Start offset: <n>
std::string DescribeStream(const StreamDetails& details);

}  // namespace convert
