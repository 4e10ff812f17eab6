/*
 * Maps each Status to one table row that holds its message, whether it is a cut, and whether the
 * message is prefixed by the codec named in the Problem. The rows must stand in enum order,
 * because TextOf indexes the table by the status's numeric value, and a compile-time check rejects
 * a table out of that order. IsCut and Describe both read their row through TextOf; Describe fills
 * the row's format with Problem::value and adds the codec prefix and the block offset where they
 * apply.
 */
#include "sx/Status.h"

#include <array>
#include <cstdio>

#include "sx/CodecTable.h"

namespace sx {
namespace {

// Decides whether Describe puts the codec's id and name before the message.
enum class Subject {
    None,
    Codec,  // the message follows "codec 0x.. (name)", taken from Problem::codec
};

struct StatusText {
    Status status;
    // True for the statuses after which the decoded samples are still written; IsCut reads it.
    bool cut;
    Subject subject;
    // A printf format with at most one conversion, fed with Problem::value.
    const char* format;
};

// Shorthands used in the table rows.
constexpr Subject kPlain = Subject::None;
constexpr Subject kCodec = Subject::Codec;

// The message of every status, in the order of the enum.
constexpr std::array kStatusTexts{
    StatusText{Status::Ok, false, kPlain, "conversion complete"},
    StatusText{Status::ReadError, false, kPlain, "the input could not be read"},
    StatusText{Status::WriteError, false, kPlain, "the output could not be written"},
    StatusText{Status::NotAStream, false, kPlain,
               "not a stream: the input does not begin with an SCHl block or a language track's "
               "header block"},
    StatusText{Status::HeaderCut, false, kPlain, "the input ends inside the stream's header block"},
    StatusText{Status::HeaderBlockSize, false, kPlain,
               "the header block has an impossible size (%llu bytes)"},
    StatusText{Status::HeaderPastBlock, false, kPlain,
               "the stream's header runs past the end of its block"},
    StatusText{Status::UnknownHeader, false, kPlain,
               "the header block holds no PT, GSTR or PATl header"},
    StatusText{Status::FixedHeaderUnknown, false, kPlain,
               "the fixed-layout header has no TMpl or TMxl section"},
    StatusText{Status::UnknownPlatform, false, kPlain, "unknown platform 0x%02llX"},
    StatusText{Status::UnknownVersion, false, kPlain, "unknown header version %llu"},
    StatusText{Status::NoDefaultCodec, false, kPlain,
               "no codec is stated and platform 0x%02llX has none by default"},
    StatusText{Status::UnknownCodec, false, kPlain, "unknown codec 0x%02llX"},
    StatusText{Status::UnsupportedCodec, false, kCodec, "is not supported by this converter"},
    StatusText{Status::UnsupportedLayout, false, kCodec,
               "is not supported in streams of header version %llu"},
    StatusText{Status::UnsupportedChannels, false, kCodec, "is not supported with %llu channels"},
    StatusText{Status::MonoOnlyInVersion0, false, kCodec,
               "is decoded only in mono in streams of header version 0 (this one has %llu "
               "channels)"},
    StatusText{Status::MissingCoefficients, false, kCodec,
               "needs the coefficient table of channel %llu, which the header does not hold"},
    StatusText{Status::BadChannelCount, false, kPlain,
               "unsupported channel count %llu (1 to 6 are supported)"},
    StatusText{Status::BadSampleRate, false, kPlain, "invalid sample rate %llu"},
    StatusText{Status::MpegLibraryUnavailable, false, kPlain,
               "the MPEG audio decoder (libmpg123) could not be set up"},
    StatusText{Status::MissingEndBlock, true, kPlain, "the stream has no end block"},
    StatusText{Status::BlockCut, true, kPlain, "the stream is cut short inside a block"},
    StatusText{Status::BadBlockSize, true, kPlain, "a block has an impossible size (%llu bytes)"},
    StatusText{Status::BlockCountTooLarge, true, kPlain, "a data block claims %llu samples"},
    StatusText{Status::BlockTooShort, true, kPlain, "a data block is too short for its fields"},
    StatusText{Status::ChannelOutsideBlock, true, kPlain,
               "a data block's channel offset points outside it"},
    StatusText{Status::FramesPastBlock, true, kPlain, "a data block's frames run past its end"},
    StatusText{Status::PcmRunOutsideFrame, true, kPlain,
               "a data block's plain samples lie outside their frame"},
    StatusText{Status::MpegNoFrames, true, kPlain,
               "a data block holds no MPEG audio frame at its data start"},
    StatusText{Status::MpegChannelMismatch, true, kPlain,
               "an MPEG audio frame has another channel count than the stream's header"},
    StatusText{Status::MpegDecoderFailed, true, kPlain,
               "the MPEG audio decoder rejected the frames of a data block"},
    StatusText{Status::L3FrameCorrupt, true, kPlain,
               "a data block holds a damaged or misplaced L3-custom frame"},
    StatusText{Status::FewerSamplesThanHeader, true, kPlain,
               "the stream's blocks end after %llu samples, before the total its header gives"},
    StatusText{Status::WavSizeLimit, true, kPlain,
               "the output reached the largest size a WAV file can hold; cut after %llu samples"},
    StatusText{Status::LoopStoreFailed, false, kPlain,
               "the loop body could not be kept for its repeats"},
    StatusText{Status::LoopedOutputTooLong, false, kPlain,
               "the looped output would hold %llu samples, more than the output format can hold"},
    StatusText{Status::FlacSampleRate, false, kPlain,
               "a FLAC file cannot hold the sample rate %llu Hz"},
    StatusText{Status::FlacSetupFailed, false, kPlain,
               "the FLAC encoder (libFLAC) refused its settings (initialisation status %llu)"},
    StatusText{Status::FlacOutOfMemory, false, kPlain,
               "the FLAC encoder (libFLAC) ran out of memory"},
    StatusText{Status::FlacEncoderFailed, false, kPlain,
               "the FLAC encoder (libFLAC) failed (encoder state %llu)"},
};

// Each row's status must equal its index, and the last row must be FlacEncoderFailed, so a
// missing, doubled or misplaced row makes the static_assert below fail at compile time.
constexpr bool TableFollowsEnum() {
    for (std::size_t i = 0; i < kStatusTexts.size(); ++i) {
        if (static_cast<std::size_t>(kStatusTexts[i].status) != i) {
            return false;
        }
    }
    return kStatusTexts.back().status == Status::FlacEncoderFailed;
}
static_assert(TableFollowsEnum(), "kStatusTexts must list every status once, in enum order");

const StatusText& TextOf(Status status) {
    // at throws std::out_of_range for a value beyond the table rather than reading past it.
    return kStatusTexts.at(static_cast<std::size_t>(status));
}

}  // namespace

// The rows marked as cuts run from MissingEndBlock to WavSizeLimit.
bool IsCut(Status status) {
    return TextOf(status).cut;
}

std::string Describe(const Problem& problem) {
    const StatusText& row = TextOf(problem.status);
    // snprintf cuts a message at 255 characters, and a format with no conversion ignores the
    // value; UnknownPlatform with value 10 gives "unknown platform 0x0A", and HeaderBlockSize with
    // 7 gives "the header block has an impossible size (7 bytes)".
    std::array<char, 256> line{};
    std::snprintf(line.data(), line.size(), row.format,
                  static_cast<unsigned long long>(problem.value));
    std::string text = line.data();
    if (row.subject == Subject::Codec) {
        std::array<char, 16> id{};
        std::snprintf(id.data(), id.size(), "0x%02X", static_cast<unsigned>(problem.codec));
        // UnsupportedCodec with codec 5 reads "codec 0x05 (<name>) is not supported by this
        // converter", the name coming from CodecName.
        text = "codec " + std::string(id.data()) + " (" + CodecName(problem.codec) + ") " + text;
    }
    // The default offset of -1 means the problem is tied to no block; offset 4096 appends " (block
    // at byte 4096)".
    if (problem.offset >= 0) {
        text += " (block at byte " + std::to_string(problem.offset) + ")";
    }
    return text;
}

}  // namespace sx
