/*
 * Reads the first bytes of a stream through a reader function, parses its header block and turns
 * the result into StreamDetails, which it can then format as lines of text for the user. Both
 * ReadStreamDetails overloads only supply the reader, by path or by open handle, to the shared
 * ReadDetails. A first read of at most 4096 bytes is tried, then a read of the whole block when
 * the parser reports the header cut. The language code comes from the block id before parsing, so
 * it survives a parse failure.
 */
#include "convert/StreamDetails.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>

#include "convert/LanguageNames.h"
#include "platform/files/FileHandle.h"
#include "platform/files/Streams.h"
#include "sx/ByteOrder.h"
#include "sx/CodecTable.h"
#include "sx/HeaderParser.h"
#include "sx/Loop.h"
#include "sx/Status.h"

namespace convert {

namespace {

// Enough for every header block seen in practice (they hold a few dozen tags), so that one
// read almost always does.
constexpr std::uint64_t kFirstReadBytes = 4096;

// Reads length bytes of the container from start.
using HeadReader = std::function<platform::MemoryStream(std::uint64_t start, std::uint64_t length)>;

sx::HeaderResult Parse(const platform::MemoryStream& head) {
    return sx::ParseHeader(
        std::span<const std::uint8_t>(head.Data(), static_cast<std::size_t>(head.Size())));
}

// The size field of the block that starts at block, in the byte order that the converter
// decides for it.
std::uint64_t BlockSize(const std::uint8_t* block) {
    // The size field is the four bytes after the four-byte id; the caller checks that at least
    // eight bytes were read.
    const std::uint8_t* field = block + 4;
    const bool bigEndian = sx::SizesAreBigEndian(field);
    std::uint32_t size = 0;
    // Byte i goes to bits 8*i, taken from the other end when big-endian: bytes 00 00 01 00 read
    // big-endian give 256.
    for (int i = 0; i < 4; ++i) {
        size |= static_cast<std::uint32_t>(field[bigEndian ? 3 - i : i]) << (8 * i);
    }
    return size;
}

std::string Hex(std::uint32_t value) {
    char text[16];
    // Writes at least two hex digits in upper case: 5 gives "0x05", 300 gives "0x12C".
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

StreamDetails ReadDetails(const HeadReader& readHead, std::uint64_t start, std::uint64_t end) {
    StreamDetails details;
    details.start = start;
    // Checked before the subtraction, since the unsigned difference would otherwise wrap to a huge
    // size.
    if (end < start) {
        details.reason = "the stream's end lies before its start";
        return details;
    }
    details.sizeBytes = end - start;

    // A stream shorter than the first read is read whole and no further, so nothing past end is
    // loaded.
    platform::MemoryStream head =
        readHead(start, std::min<std::uint64_t>(details.sizeBytes, kFirstReadBytes));
    // A language track says its language in its header block's id, whatever the header holds.
    if (head.Size() >= 4) {
        const std::optional<sx::StreamIds> ids = sx::IdsOfHeader(sx::LoadU32Be(head.Data()));
        // Only an id that IdsOfHeader returns ids for, with a header id other than the default
        // one, marks a language track; the code is the id's third and fourth bytes.
        if (ids && ids->header != sx::kIdHeader) {
            details.language.assign(head.Data() + 2, head.Data() + 4);
            details.languageName = LanguageName(details.language);
        }
    }
    sx::HeaderResult header = Parse(head);
    // Only a cut header is worth a second read; any other problem, or a head under eight bytes
    // where no size field fits, goes straight to the reason.
    if (header.problem.status == sx::Status::HeaderCut && head.Size() >= 8) {
        // The block is larger than the first read. The parser has checked its size field
        // against the largest block by now, so reading that many bytes reads the whole of it.
        const std::uint64_t blockBytes = BlockSize(head.Data());
        // When the block claims no more than was already read, a second read would bring nothing
        // new, so the first result stands.
        if (blockBytes > static_cast<std::uint64_t>(head.Size())) {
            head = readHead(start, std::min<std::uint64_t>(details.sizeBytes, blockBytes));
            header = Parse(head);
        }
    }
    if (header.problem.status != sx::Status::Ok) {
        details.reason = sx::Describe(header.problem);
        return details;
    }
    details.parsed = true;
    details.codecId = header.info.codec;
    details.codecName = sx::CodecName(header.info.codec);
    details.channels = header.info.channels;
    details.sampleRate = header.info.sampleRate;
    details.samples = header.info.totalSamples;
    const sx::LoopCheck loop = sx::CheckLoop(header.info);
    // An unchecked loop is shown as a loop all the same; only Ignored carries a reason, and None
    // keeps the defaults.
    switch (loop.kind) {
        case sx::LoopCheck::Kind::None:
            break;
        case sx::LoopCheck::Kind::Loop:
        case sx::LoopCheck::Kind::Unchecked:
            details.loop = StreamDetails::LoopState::Loop;
            details.loopStart = loop.points.start;
            details.loopEnd = loop.points.end;
            break;
        case sx::LoopCheck::Kind::Ignored:
            details.loop = StreamDetails::LoopState::Ignored;
            details.loopReason = loop.reason;
            break;
    }
    return details;
}

}  // namespace

StreamDetails ReadStreamDetails(const std::string& containerPath, std::uint64_t start,
                                std::uint64_t end) {
    return ReadDetails(
        [&](std::uint64_t from, std::uint64_t length) {
            platform::MemoryStream head;
            head.LoadRangeFromFile(containerPath, static_cast<std::int64_t>(from),
                                   static_cast<std::int64_t>(length));
            return head;
        },
        start, end);
}

StreamDetails ReadStreamDetails(const platform::FileHandle& container, std::uint64_t start,
                                std::uint64_t end) {
    return ReadDetails(
        [&](std::uint64_t from, std::uint64_t length) {
            platform::MemoryStream head;
            head.LoadRange(container, static_cast<std::int64_t>(from),
                           static_cast<std::int64_t>(length));
            return head;
        },
        start, end);
}

std::string FormatLength(std::uint64_t samples, std::uint32_t rate) {
    if (rate == 0) {
        return "unknown";
    }
    // Whole milliseconds, rounded to nearest, in integers: a double would round some exact
    // halves the other way. The remainder is below rate, so its product cannot overflow.
    const std::uint64_t milliseconds =
        samples / rate * 1000 + ((samples % rate) * 1000 + rate / 2) / rate;
    char text[48];
    // For 83456 ms: 83456 / 60000 = 1 minute, 83 % 60 = 23 seconds and 456 ms, which gives
    // "1:23.456"; minutes may exceed 59.
    std::snprintf(text, sizeof text, "%llu:%02llu.%03llu",
                  static_cast<unsigned long long>(milliseconds / 60000),
                  static_cast<unsigned long long>(milliseconds / 1000 % 60),
                  static_cast<unsigned long long>(milliseconds % 1000));
    return text;
}

std::string DescribeStream(const StreamDetails& details) {
    std::string text;
    if (!details.language.empty()) {
        text += "Language: " + details.languageName;
        // The code is added in brackets only when the name differs from it, that is when
        // LanguageName knew the code.
        if (details.languageName != details.language) {
            text += " (" + details.language + ")";
        }
        text += "\n";
    }
    if (details.parsed) {
        text += "Codec: " + details.codecName + " (" + Hex(details.codecId) + ")\n";
        text += "Channels: " + std::to_string(details.channels) + "\n";
        text += "Sample rate: " + std::to_string(details.sampleRate) + " Hz\n";
        text += "Length: " +
                (details.samples ? FormatLength(*details.samples, details.sampleRate)
                                 : std::string("unknown (the header gives no sample count)")) +
                "\n";
        text += DescribeLoop(details);
    } else {
        text += "Header not readable: " + details.reason + "\n";
    }
    text += "Size: " + std::to_string(details.sizeBytes) + " bytes\n";
    text += "Start offset: " + std::to_string(details.start) + "\n";
    return text;
}

std::string DescribeLoop(const StreamDetails& details) {
    switch (details.loop) {
        case StreamDetails::LoopState::None:
            break;
        case StreamDetails::LoopState::Loop:
            return "Loop: " + FormatLength(details.loopStart, details.sampleRate) + " to " +
                   FormatLength(details.loopEnd, details.sampleRate) + " (from sample " +
                   std::to_string(details.loopStart) + ", " +
                   std::to_string(details.loopEnd - details.loopStart) + " samples long)\n";
        case StreamDetails::LoopState::Ignored:
            return "Loop: ignored (" + details.loopReason + ")\n";
    }
    return "Loop: none\n";
}

}  // namespace convert
