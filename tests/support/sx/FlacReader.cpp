/*
 * Decodes a whole FLAC file held in memory with libFLAC's stream decoder. The four callbacks share
 * one Reading record, passed as the client pointer. OnRead feeds bytes from the vector and OnWrite
 * appends the samples interleaved. OnMetadata keeps every block's type plus the STREAMINFO fields
 * and Vorbis comments, and OnError keeps the latest error text. ReadFlac runs the decoder to the
 * end and takes the MD5 verdict from finishing it; Comment, ChannelMask and SpeakerSamples then
 * read the result.
 */
#include "tests/support/sx/FlacReader.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace testsupport {
namespace {

// The speakers FLAC takes its channels for when a file names none (FLAC's channel assignment;
// five and six channels with side speakers, as the common decoders read them).
constexpr std::array<std::uint32_t, 9> kFlacLayouts{0,     0x4,   0x3,   0x7,  0x33,
                                                    0x607, 0x60F, 0x70F, 0x63F};

// bytes is a reference, so the input vector must outlive the decode; at is the next byte to hand
// out.
struct Reading {
    const std::vector<std::uint8_t>& bytes;
    std::size_t at = 0;
    ParsedFlac parsed;
    bool md5Present = false;
};

FLAC__StreamDecoderReadStatus OnRead(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                     void* client) {
    auto& r = *static_cast<Reading*>(client);
    // Clamps the request to the bytes left; a zero-length result is reported as end of stream, not
    // as an empty read.
    const std::size_t take = std::min(*bytes, r.bytes.size() - r.at);
    std::memcpy(buffer, r.bytes.data() + r.at, take);
    r.at += take;
    *bytes = take;
    return take == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                     : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus OnWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                       const FLAC__int32* const buffer[], void* client) {
    auto& r = *static_cast<Reading*>(client);
    // Interleaves sample by sample: sample i of every channel comes before sample i + 1. Each
    // value is narrowed to 16 bits.
    for (std::uint32_t i = 0; i < frame->header.blocksize; ++i) {
        for (std::uint32_t ch = 0; ch < frame->header.channels; ++ch) {
            r.parsed.samples.push_back(static_cast<std::int16_t>(buffer[ch][i]));
        }
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client) {
    auto& r = *static_cast<Reading*>(client);
    // Every block's type is recorded, since ReadFlac asks for all metadata; only two kinds are
    // read further.
    r.parsed.metadataTypes.push_back(static_cast<std::uint8_t>(metadata->type));
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO) {
        const auto& info = metadata->data.stream_info;
        r.parsed.channels = info.channels;
        r.parsed.sampleRate = info.sample_rate;
        r.parsed.bitsPerSample = info.bits_per_sample;
        r.parsed.totalSamples = info.total_samples;
        // A signature whose bytes are all zero counts as absent.
        r.md5Present = std::any_of(std::begin(info.md5sum), std::end(info.md5sum),
                                   [](FLAC__byte b) { return b != 0; });
    } else if (metadata->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
        const auto& comments = metadata->data.vorbis_comment;
        for (std::uint32_t i = 0; i < comments.num_comments; ++i) {
            // Vorbis comment entries carry a length rather than a terminator, so the length is
            // passed explicitly.
            r.parsed.comments.emplace_back(
                reinterpret_cast<const char*>(comments.comments[i].entry),
                comments.comments[i].length);
        }
    }
}

void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client) {
    auto& r = *static_cast<Reading*>(client);
    // Overwritten on each call, so only the last error survives; ReadFlac may replace it with an
    // MD5 message.
    r.parsed.error = FLAC__StreamDecoderErrorStatusString[status];
}

}  // namespace

std::optional<std::string> ParsedFlac::Comment(std::string_view name) const {
    for (const std::string& comment : comments) {
        // Matches the exact name followed by '=', case-sensitively; the size check keeps
        // comment[name.size()] in range. With name "A", "A=1" gives "1", while "AB=2" and a bare
        // "A" are skipped.
        if (comment.size() > name.size() && comment.compare(0, name.size(), name) == 0 &&
            comment[name.size()] == '=') {
            return comment.substr(name.size() + 1);
        }
    }
    return std::nullopt;
}

std::uint32_t ParsedFlac::ChannelMask() const {
    if (const auto mask = Comment("WAVEFORMATEXTENSIBLE_CHANNEL_MASK")) {
        // The value is read as hexadecimal, and std::stoul throws when it starts with no hex
        // digit.
        return static_cast<std::uint32_t>(std::stoul(*mask, nullptr, 16));
    }
    // Channel counts past the table give 0, meaning no speakers.
    return channels < kFlacLayouts.size() ? kFlacLayouts[channels] : 0;
}

ParsedFlac ReadFlac(const std::vector<std::uint8_t>& bytes) {
    Reading reading{bytes, 0, ParsedFlac{}, false};
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    // libFLAC takes these settings only before init, so they come first.
    FLAC__stream_decoder_set_md5_checking(decoder, true);
    FLAC__stream_decoder_set_metadata_respond_all(decoder);
    // Only the read callback is given among the stream callbacks, so the decoder reads straight
    // through without seeking.
    bool ok = FLAC__stream_decoder_init_stream(decoder, OnRead, nullptr, nullptr, nullptr, nullptr,
                                               OnWrite, OnMetadata, OnError,
                                               &reading) == FLAC__STREAM_DECODER_INIT_STATUS_OK;
    // Each step runs only if every earlier one succeeded.
    ok = ok && FLAC__stream_decoder_process_until_end_of_stream(decoder);
    ok = ok && FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_END_OF_STREAM;
    // Finishing compares the MD5 signature with the decoded samples.
    const bool md5Matches = FLAC__stream_decoder_finish(decoder);
    FLAC__stream_decoder_delete(decoder);
    ParsedFlac parsed = std::move(reading.parsed);
    // An MD5 problem replaces any decoder error text already stored.
    if (!md5Matches) {
        parsed.error = "the MD5 signature does not match the samples";
    } else if (!reading.md5Present) {
        parsed.error = "the MD5 signature is missing";
    }
    parsed.valid = ok && md5Matches && reading.md5Present && parsed.error.empty();
    return parsed;
}

std::vector<std::int16_t> SpeakerSamples(const std::vector<std::int16_t>& samples,
                                         std::uint32_t mask, std::uint32_t speaker) {
    const int channels = std::popcount(mask);
    if ((mask & speaker) == 0 || channels == 0) {
        return {};
    }
    // speaker − 1 sets every bit below a single-bit speaker, so this counts the channels before
    // it. Example: mask 0b1011 with speaker 0b1000 gives 3 channels and index 2, so the samples
    // taken are 2, 5, 8 and so on.
    const int channel = std::popcount(mask & (speaker - 1));
    std::vector<std::int16_t> out;
    for (std::size_t i = static_cast<std::size_t>(channel); i < samples.size();
         i += static_cast<std::size_t>(channels)) {
        out.push_back(samples[i]);
    }
    return out;
}

}  // namespace testsupport
