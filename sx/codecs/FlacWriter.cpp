/*
 * Encodes interleaved 16-bit samples into a FLAC stream through libFLAC's stream encoder, with the
 * encoder's output going through three callbacks to a ByteSink. Begin builds the Vorbis comment
 * block and configures and starts the encoder. Write converts each call's samples, in pieces, into
 * per-channel 32-bit arrays in FLAC's order and feeds them to the encoder. Finish flushes the
 * encoder, which seeks back and patches the header kept in memory. It then swaps the loop comments
 * for padding when the loop no longer fits, and rewrites the sink's start with that header. The
 * calls must come as Begin, then Write any number of times, then Finish. Fail keeps the first
 * problem for Failure to report.
 */
#include "sx/codecs/FlacWriter.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sx/ByteOrder.h"

namespace sx {
namespace {

constexpr unsigned kBitsPerSample = 16;
// STREAMINFO's total-samples field is 36 bits wide, so the largest count it can hold is 2^36 - 1 =
// 68719476735 frames.
constexpr std::uint64_t kMostFlacFrames = (std::uint64_t{1} << 36) - 1;
// Samples converted to libFLAC's 32-bit form per call.
constexpr std::size_t kPieceFrames = 4096;

constexpr std::size_t kMarkerBytes = 4;       // "fLaC"
constexpr std::size_t kBlockHeaderBytes = 4;  // last flag and type, then a 24-bit length
// A metadata block header's first byte carries the last-block flag in its top bit and the block
// type in its low seven bits.
constexpr std::uint8_t kLastBlockFlag = 0x80;
constexpr std::uint8_t kTypePadding = 1;
constexpr std::uint8_t kTypeVorbisComment = 4;

// FLAC's channel order for each count is the WAV order: FL FR FC LFE BL BR, with the speakers a
// layout lacks left out. The layouts FLAC assumes when a file says nothing else; five and six
// channels are taken as side speakers by the common decoders.
constexpr std::array<std::uint32_t, 7> kFlacDefaultMasks{0, 0x4, 0x3, 0x7, 0x33, 0x607, 0x60F};

// Index 0 names the start and index 1 the length; Begin writes them in that order, and
// IsLoopComment matches either one.
const char* const kLoopComments[] = {"LOOPSTART", "LOOPLENGTH"};

// Metadata block lengths are 24-bit big-endian; for example, the bytes 00 01 02 read as 258.
std::uint32_t LoadU24Be(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

void StoreU24Be(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 16);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value);
}

void AppendU32Le(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t bytes[4];
    StoreU32Le(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// The match is on the name followed by '=' and is case-sensitive, so "LOOPSTART=0" matches but
// "LOOPSTARTX=0" does not.
bool IsLoopComment(std::string_view entry) {
    return std::any_of(std::begin(kLoopComments), std::end(kLoopComments), [&](const char* name) {
        return entry.starts_with(std::string(name) + "=");
    });
}

// Rewrites the Vorbis comment block of a FLAC header without the loop comments, and fills the
// bytes it gave up with a padding block, so that the header keeps its length. False when the
// header does not read as expected.
bool DropLoopComments(std::vector<std::uint8_t>& head) {
    std::size_t at = kMarkerBytes;
    while (at + kBlockHeaderBytes <= head.size()) {
        const bool last = (head[at] & kLastBlockFlag) != 0;
        const std::uint8_t type = head[at] & ~kLastBlockFlag;
        const std::size_t length = LoadU24Be(&head[at + 1]);
        const std::size_t body = at + kBlockHeaderBytes;
        // A block that runs past the bytes kept before the first frame cannot be rewritten.
        if (body + length > head.size()) {
            return false;
        }
        // Blocks of other types are stepped over. Reaching the last metadata block without a
        // comment block means there is nothing to drop.
        if (type != kTypeVorbisComment) {
            if (last) {
                return false;
            }
            at = body + length;
            continue;
        }
        // The vendor string, then the count and the entries, each with its length (little-endian).
        const std::uint8_t* p = &head[body];
        const std::uint8_t* end = p + length;
        auto field = [&](std::uint32_t& value) {
            if (end - p < 4) {
                return false;
            }
            value = LoadU32Le(p);
            p += 4;
            return true;
        };
        std::vector<std::uint8_t> kept;
        std::uint32_t vendor = 0;
        std::uint32_t count = 0;
        // The vendor string is copied unchanged. Its stated length must fit inside the block's
        // remaining bytes.
        if (!field(vendor) || static_cast<std::size_t>(end - p) < vendor) {
            return false;
        }
        AppendU32Le(kept, vendor);
        kept.insert(kept.end(), p, p + vendor);
        p += vendor;
        if (!field(count)) {
            return false;
        }
        std::vector<std::uint8_t> entries;
        std::uint32_t keptCount = 0;
        // Entries that are kept stay in their original order and keep their own length prefixes.
        // keptCount becomes the block's new entry count.
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t size = 0;
            if (!field(size) || static_cast<std::size_t>(end - p) < size) {
                return false;
            }
            const std::string_view entry(reinterpret_cast<const char*>(p), size);
            if (!IsLoopComment(entry)) {
                AppendU32Le(entries, size);
                entries.insert(entries.end(), p, p + size);
                ++keptCount;
            }
            p += size;
        }
        AppendU32Le(kept, keptCount);
        kept.insert(kept.end(), entries.begin(), entries.end());
        // The comment block shrinks and a padding block fills the space it frees, so the freed
        // space must hold at least a padding header. For example, a 60-byte block cut to 40 bytes
        // leaves a padding block of 60 - 40 - 4 = 16 bytes.
        if (kept.size() + kBlockHeaderBytes > length) {
            return false;  // nothing to drop: no room for a padding block
        }
        // The comment block loses any last flag because the padding block now follows it. The
        // padding block takes over that flag, and the header keeps its total length.
        head[at] = kTypeVorbisComment;
        StoreU24Be(&head[at + 1], static_cast<std::uint32_t>(kept.size()));
        std::copy(kept.begin(), kept.end(), head.begin() + static_cast<std::ptrdiff_t>(body));
        const std::size_t padding = body + kept.size();
        head[padding] = static_cast<std::uint8_t>(kTypePadding | (last ? kLastBlockFlag : 0));
        StoreU24Be(&head[padding + 1],
                   static_cast<std::uint32_t>(length - kept.size() - kBlockHeaderBytes));
        std::fill(head.begin() + static_cast<std::ptrdiff_t>(padding + kBlockHeaderBytes),
                  head.begin() + static_cast<std::ptrdiff_t>(body + length), 0);
        return true;
    }
    return false;
}

}  // namespace

// Counts beyond the table give 0. For example, 3 channels give 0x7 (FL FR FC) and 7 give 0.
std::uint32_t FlacDefaultChannelMask(std::uint32_t channels) {
    return channels < kFlacDefaultMasks.size() ? kFlacDefaultMasks[channels] : 0;
}

// The encoder's handle and metadata, and what its callbacks need.
struct FlacWriter::Encoder {
    // The sink is only referenced, so it must outlive the encoder. The destructor frees the
    // encoder handle and the comment object it created.
    explicit Encoder(ByteSink& output) : sink(output) {}
    ~Encoder() {
        if (handle != nullptr) {
            FLAC__stream_encoder_delete(handle);
        }
        if (comments != nullptr) {
            FLAC__metadata_object_delete(comments);
        }
    }
    // Copying is disabled because libFLAC's callbacks hold this object's address as their client
    // data.
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // libFLAC reports 0 samples for metadata writes. Bytes are collected into head until the first
    // frame write, which sets inFrames and stops the collecting. Every write outside rewriting
    // also goes to the sink, and position tracks the sink's offset.
    static FLAC__StreamEncoderWriteStatus OnWrite(const FLAC__StreamEncoder*,
                                                  const FLAC__byte buffer[], size_t bytes,
                                                  uint32_t samples, uint32_t, void* client) {
        auto& self = *static_cast<Encoder*>(client);
        if (self.rewriting) {
            // At the end the encoder goes back to its header to fill it in: those bytes go
            // into the kept copy, which is rewritten in one piece afterwards.
            if (self.rewriteAt > self.head.size() || bytes > self.head.size() - self.rewriteAt) {
                return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
            }
            std::copy(buffer, buffer + bytes,
                      self.head.begin() + static_cast<std::ptrdiff_t>(self.rewriteAt));
            self.rewriteAt += bytes;
            return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
        }
        if (samples == 0 && !self.inFrames) {
            self.head.insert(self.head.end(), buffer, buffer + bytes);
        } else {
            self.inFrames = true;
        }
        if (!self.sink.Write(std::span<const std::uint8_t>(buffer, bytes))) {
            self.sinkFailed = true;
            return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
        }
        self.position += bytes;
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }

    // A seek is accepted only within the kept header. Once a seek succeeds, every later write
    // patches head instead of reaching the sink.
    static FLAC__StreamEncoderSeekStatus OnSeek(const FLAC__StreamEncoder*, FLAC__uint64 offset,
                                                void* client) {
        auto& self = *static_cast<Encoder*>(client);
        if (offset > self.head.size()) {
            return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
        }
        self.rewriting = true;
        self.rewriteAt = offset;
        return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    }

    // Reports the sink's offset while streaming, and the patch offset after a seek.
    static FLAC__StreamEncoderTellStatus OnTell(const FLAC__StreamEncoder*, FLAC__uint64* offset,
                                                void* client) {
        const auto& self = *static_cast<Encoder*>(client);
        *offset = self.rewriting ? self.rewriteAt : self.position;
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }

    ByteSink& sink;
    FLAC__StreamEncoder* handle = nullptr;
    FLAC__StreamMetadata* comments = nullptr;
    // Holds every write made before the first audio frame. Finish rewrites these bytes at the
    // sink's start.
    std::vector<std::uint8_t> head;  // the bytes before the first frame
    bool inFrames = false;
    bool rewriting = false;
    std::uint64_t rewriteAt = 0;
    std::uint64_t position = 0;
    bool sinkFailed = false;
    // A scratch buffer holding kPieceFrames samples per channel, with each channel's samples
    // contiguous. Write reuses it on every call.
    std::vector<FLAC__int32> samples;
};

FlacWriter::FlacWriter(ByteSink& sink, const FlacFormat& format)
    : format_(format), encoder_(std::make_unique<Encoder>(sink)) {}

FlacWriter::~FlacWriter() = default;

std::uint64_t FlacWriter::MaxFrames() const {
    return kMostFlacFrames;
}

// Only the first problem is kept, so the cause reported is the earliest one. It always returns
// false so callers can write `return Fail(...)`.
bool FlacWriter::Fail(Problem problem) {
    if (failure_.status == Status::Ok) {
        failure_ = problem;
    }
    return false;
}

// Without a recorded problem, the cause is looked for in this order: a sink write failure, then an
// encoder that was never allocated, then the encoder's own state.
Problem FlacWriter::Failure() const {
    if (failure_.status != Status::Ok) {
        return failure_;
    }
    if (encoder_->sinkFailed) {
        return Problem{Status::WriteError};
    }
    if (encoder_->handle == nullptr) {
        return Problem{Status::FlacOutOfMemory};
    }
    const FLAC__StreamEncoderState state = FLAC__stream_encoder_get_state(encoder_->handle);
    if (state == FLAC__STREAM_ENCODER_MEMORY_ALLOCATION_ERROR) {
        return Problem{Status::FlacOutOfMemory};
    }
    return Problem{Status::FlacEncoderFailed, static_cast<std::uint64_t>(state)};
}

bool FlacWriter::Begin() {
    Encoder& e = *encoder_;
    // The sample rate is checked before anything is allocated, and a rate FLAC cannot store is
    // reported with its value.
    if (FLAC__format_sample_rate_is_valid(format_.sampleRate) == 0) {
        return Fail(Problem{Status::FlacSampleRate, format_.sampleRate});
    }
    e.handle = FLAC__stream_encoder_new();
    e.comments = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (e.handle == nullptr || e.comments == nullptr) {
        return Fail(Problem{Status::FlacOutOfMemory});
    }
    // The entry is built from name and value, then appended without a copy. For a loop from 1000
    // to 5000, the two comments become LOOPSTART=1000 and LOOPLENGTH=4000.
    auto comment = [&](const char* name, const std::string& value) {
        FLAC__StreamMetadata_VorbisComment_Entry entry;
        return FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, name,
                                                                              value.c_str()) &&
               FLAC__metadata_object_vorbiscomment_append_comment(e.comments, entry, false);
    };
    bool commented = true;
    if (format_.loop) {
        commented =
            comment(kLoopComments[0], std::to_string(format_.loop->start)) &&
            comment(kLoopComments[1], std::to_string(format_.loop->end - format_.loop->start));
    }
    const std::uint32_t mask = kWavChannelMasks.at(format_.channels);
    // The mask comment is written only when the layout differs from FLAC's default for that count.
    // For example, six channels with mask 0x3F are written as "0x003F".
    if (commented && mask != 0 && mask != FlacDefaultChannelMask(format_.channels)) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(mask));
        commented = comment("WAVEFORMATEXTENSIBLE_CHANNEL_MASK", text);
    }
    if (!commented) {
        return Fail(Problem{Status::FlacOutOfMemory});
    }
    FLAC__StreamMetadata* metadata[] = {e.comments};
    // Every setting that shapes the file is set here (the encoder always computes the MD5
    // signature). The subset that every player streams is kept where the sample rate allows it;
    // a rate beyond the subset gets a file all the same.
    const bool set = FLAC__stream_encoder_set_channels(e.handle, format_.channels) &&
                     FLAC__stream_encoder_set_bits_per_sample(e.handle, kBitsPerSample) &&
                     FLAC__stream_encoder_set_sample_rate(e.handle, format_.sampleRate) &&
                     FLAC__stream_encoder_set_compression_level(
                         e.handle, std::min(format_.level, kMostFlacLevel)) &&
                     FLAC__stream_encoder_set_streamable_subset(
                         e.handle, FLAC__format_sample_rate_is_subset(format_.sampleRate)) &&
                     FLAC__stream_encoder_set_verify(e.handle, false) &&
                     FLAC__stream_encoder_set_total_samples_estimate(
                         e.handle, std::min(format_.expectedFrames.value_or(0), kMostFlacFrames)) &&
                     FLAC__stream_encoder_set_metadata(e.handle, metadata, 1);
    if (!set) {
        return Fail(Problem{Status::FlacSetupFailed});
    }
    // No metadata callback is passed. The seek and tell callbacks are what let libFLAC go back and
    // patch the header at the end.
    const FLAC__StreamEncoderInitStatus init = FLAC__stream_encoder_init_stream(
        e.handle, &Encoder::OnWrite, &Encoder::OnSeek, &Encoder::OnTell, nullptr, &e);
    if (init == FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        return true;
    }
    // An encoder error is reported from the encoder's state by way of Failure.
    if (init == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR) {
        return Fail(Failure());
    }
    return Fail(Problem{Status::FlacSetupFailed, static_cast<std::uint64_t>(init)});
}

bool FlacWriter::Write(const std::int16_t* samples, std::size_t frames) {
    Encoder& e = *encoder_;
    const std::size_t channels = format_.channels;
    // order[ch] gives the position, within an interleaved frame, of the sample that goes to FLAC
    // channel ch.
    const auto& order = kWavChannelOrder.at(channels);
    // One array per channel, in FLAC's order: the encoder works on channels apart, so it need
    // not take the interleaved frames apart again.
    e.samples.resize(kPieceFrames * channels);
    std::array<const FLAC__int32*, kWavChannelOrder.size()> planes{};
    for (std::size_t ch = 0; ch < channels; ++ch) {
        planes[ch] = e.samples.data() + ch * kPieceFrames;
    }
    // Samples go to the encoder in pieces of at most kPieceFrames frames. For example, 10000
    // stereo frames are sent as 4096, 4096 and 1808.
    while (frames > 0) {
        const std::size_t piece = std::min(frames, kPieceFrames);
        for (std::size_t ch = 0; ch < channels; ++ch) {
            FLAC__int32* out = e.samples.data() + ch * kPieceFrames;
            const std::int16_t* in = samples + order[ch];
            for (std::size_t f = 0; f < piece; ++f, in += channels) {
                out[f] = *in;
            }
        }
        if (!FLAC__stream_encoder_process(e.handle, planes.data(), static_cast<uint32_t>(piece))) {
            return Fail(Failure());
        }
        samples += piece * channels;
        // frames_ counts only frames the encoder has accepted, and LoopKept tests the loop against
        // it.
        frames_ += piece;
        frames -= piece;
    }
    return true;
}

bool FlacWriter::Finish() {
    Encoder& e = *encoder_;
    // Finishing flushes the last frames. This is also when libFLAC seeks back and writes the sizes
    // and the MD5 signature into head.
    if (!FLAC__stream_encoder_finish(e.handle)) {
        return Fail(Failure());
    }
    // The loop comments are dropped only after the encoder's patches, and the header keeps its
    // length, so the frames already written stay where they are.
    if (format_.loop && !LoopKept() && !DropLoopComments(e.head)) {
        return Fail(Problem{Status::FlacEncoderFailed});
    }
    if (!e.sink.RewriteStart(e.head)) {
        return Fail(Problem{Status::WriteError});
    }
    return true;
}

std::optional<LoopPoints> FlacWriter::LoopKept() const {
    // For example, a loop ending at 5000 is kept after 5000 frames but not after 4000.
    if (format_.loop && format_.loop->end <= frames_) {
        return format_.loop;
    }
    return std::nullopt;
}

}  // namespace sx
