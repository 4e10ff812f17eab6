/*
 * Writes 16-bit PCM WAV data through a ByteSink. Begin writes a header with a zero data size,
 * Write appends frames and reorders the channels when there are more than two, and Finish
 * overwrites the header at the start of the sink with the real data size. WavHeader builds that
 * header: a plain fmt chunk for one or two channels, an extensible one with a channel mask and
 * sub-format GUID above that, and a smpl chunk when the format has a loop. The header's length
 * depends only on the format, so Finish can overwrite the first header in place. VectorSink
 * gathers the bytes in memory.
 */
#include "sx/WavWriter.h"

#include <algorithm>
#include <bit>

#include "sx/ByteOrder.h"

namespace sx {
namespace {

constexpr std::uint16_t kFormatPcm = 0x0001;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::size_t kBytesPerSample = 2;
constexpr std::size_t kPlainFmtBytes = 16;
constexpr std::size_t kExtensibleFmtBytes = 40;
constexpr std::uint16_t kExtensionBytes = 22;
// The sampler chunk: nine fields, then one loop of six.
constexpr std::uint32_t kSamplerBytes = 60;
constexpr std::uint32_t kMidiUnityNote = 60;
constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;
// The PCM sub-format GUID, as it is stored in the file.
constexpr std::array<std::uint8_t, 16> kSubFormatPcm{
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool IsExtensible(const WavFormat& format) {
    return format.channels > 2;
}

void AppendId(std::vector<std::uint8_t>& out, const char (&text)[5]) {
    out.insert(out.end(), text, text + 4);
}

void AppendU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    std::uint8_t bytes[2];
    StoreU16Le(bytes, value);
    out.insert(out.end(), bytes, bytes + 2);
}

void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t bytes[4];
    StoreU32Le(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// A sampler chunk with one endless forward loop; its end is inclusive there.
void AppendSampler(std::vector<std::uint8_t>& out, const WavFormat& format, bool kept) {
    const std::size_t at = out.size();
    AppendId(out, "smpl");
    AppendU32(out, kSamplerBytes);
    AppendU32(out, 0);  // manufacturer
    AppendU32(out, 0);  // product
    // The sample period in nanoseconds, rounded to nearest.
    const std::uint64_t rate = std::max<std::uint32_t>(format.sampleRate, 1);
    // This rounds 1e9 / rate to the nearest integer: 44100 Hz gives (2000000000 + 44100) / 88200 =
    // 22676. rate is raised to 1 so that a zero rate cannot divide by zero.
    AppendU32(out, static_cast<std::uint32_t>((2 * kNanosecondsPerSecond + rate) / (2 * rate)));
    AppendU32(out, kMidiUnityNote);
    AppendU32(out, 0);  // pitch fraction
    AppendU32(out, 0);  // SMPTE format
    AppendU32(out, 0);  // SMPTE offset
    AppendU32(out, 1);  // loops
    AppendU32(out, 0);  // sampler data bytes
    AppendU32(out, 0);  // cue point id
    AppendU32(out, 0);  // forward
    AppendU32(out, static_cast<std::uint32_t>(format.loop->start));
    // LoopPoints holds an exclusive end, so end - 1 is stored; a loop ending before frame 5000
    // stores 4999.
    AppendU32(out, static_cast<std::uint32_t>(format.loop->end - 1));
    AppendU32(out, 0);  // fraction
    AppendU32(out, 0);  // play count: endless
    // A loop the file does not reach turns the chunk into JUNK of the same size: the size field
    // stays 60 and the body is zeroed. The header thus keeps its length, and Finish can overwrite
    // the header that Begin wrote.
    if (!kept) {
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(at) + 8, out.end(), 0);
        const char junk[] = "JUNK";
        std::copy(junk, junk + 4, out.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

}  // namespace

bool VectorSink::Write(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return true;
}

bool VectorSink::RewriteStart(std::span<const std::uint8_t> bytes) {
    // Fails when the new start is longer than what has been written, since it only overwrites
    // bytes already there.
    if (bytes.size() > bytes_.size()) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
    return true;
}

std::size_t WavHeaderBytes(const WavFormat& format) {
    const std::size_t sampler = format.loop ? 8 + kSamplerBytes : 0;
    // The 20 bytes are the RIFF id and size, the WAVE id and the fmt chunk head; then come the fmt
    // body, the optional 68-byte smpl chunk and the 8-byte data chunk head. Stereo without a loop
    // gives 20 + 16 + 8 = 44.
    return 20 + (IsExtensible(format) ? kExtensibleFmtBytes : kPlainFmtBytes) + sampler + 8;
}

std::vector<std::uint8_t> WavHeader(const WavFormat& format, std::uint32_t dataBytes,
                                    bool loopKept) {
    const auto blockAlign = static_cast<std::uint16_t>(format.channels * kBytesPerSample);
    std::vector<std::uint8_t> out;
    out.reserve(WavHeaderBytes(format));
    AppendId(out, "RIFF");
    // The RIFF size counts everything after its own first 8 bytes.
    AppendU32(out, static_cast<std::uint32_t>(WavHeaderBytes(format) - 8 + dataBytes));
    AppendId(out, "WAVE");
    AppendId(out, "fmt ");
    AppendU32(out, IsExtensible(format) ? kExtensibleFmtBytes : kPlainFmtBytes);
    AppendU16(out, IsExtensible(format) ? kFormatExtensible : kFormatPcm);
    AppendU16(out, static_cast<std::uint16_t>(format.channels));
    AppendU32(out, format.sampleRate);
    AppendU32(out, format.sampleRate * blockAlign);
    AppendU16(out, blockAlign);
    AppendU16(out, kBitsPerSample);
    if (IsExtensible(format)) {
        AppendU16(out, kExtensionBytes);
        AppendU16(out, kBitsPerSample);  // valid bits
        // at throws for a channel count that has no entry in the mask table.
        AppendU32(out, kWavChannelMasks.at(format.channels));
        out.insert(out.end(), kSubFormatPcm.begin(), kSubFormatPcm.end());
    }
    if (format.loop) {
        AppendSampler(out, format, loopKept);
    }
    AppendId(out, "data");
    AppendU32(out, dataBytes);
    return out;
}

WavWriter::WavWriter(ByteSink& sink, const WavFormat& format) : sink_(sink), format_(format) {}

std::uint64_t WavWriter::MaxFrames() const {
    // The 32-bit RIFF size must hold the header after its first 8 bytes plus the data; stereo
    // without a loop gives (4294967295 - 36) / 4 = 1073741814 frames.
    const std::uint64_t room = 0xFFFFFFFFull - (WavHeaderBytes(format_) - 8);
    return room / (format_.channels * kBytesPerSample);
}

bool WavWriter::Begin() {
    return sink_.Write(WavHeader(format_, 0));
}

bool WavWriter::Write(const std::int16_t* samples, std::size_t frames) {
    if (frames == 0) {
        return true;
    }
    const std::size_t channels = format_.channels;
    const auto& order = kWavChannelOrder.at(channels);
    // kWavChannelOrder is not consulted on this path, which is taken only for one or two channels
    // on a little-endian host.
    if (channels <= 2 && std::endian::native == std::endian::little) {
        // The samples are already in the file's order and byte order: they go to the sink as
        // they are, without a copy.
        frames_ += frames;
        return sink_.Write(std::span(reinterpret_cast<const std::uint8_t*>(samples),
                                     frames * channels * kBytesPerSample));
    }
    buffer_.resize(frames * channels * kBytesPerSample);
    std::uint8_t* out = buffer_.data();
    for (std::size_t f = 0; f < frames; ++f, samples += channels) {
        for (std::size_t ch = 0; ch < channels; ++ch, out += kBytesPerSample) {
            // order[ch] names the input channel that fills file position ch; StoreU16Le makes the
            // bytes little-endian on any host.
            StoreU16Le(out, static_cast<std::uint16_t>(samples[order[ch]]));
        }
    }
    frames_ += frames;
    return sink_.Write(buffer_);
}

bool WavWriter::Finish() {
    // The byte count fits the 32-bit field only while frames_ stays within MaxFrames.
    const std::uint64_t dataBytes = frames_ * format_.channels * kBytesPerSample;
    return sink_.RewriteStart(
        WavHeader(format_, static_cast<std::uint32_t>(dataBytes), LoopKept().has_value()));
}

std::optional<LoopPoints> WavWriter::LoopKept() const {
    // The smpl chunk is kept only when the written frames reach the loop end; a loop ending at
    // 5000 with 4000 frames written becomes JUNK.
    if (format_.loop && format_.loop->end <= frames_) {
        return format_.loop;
    }
    return std::nullopt;
}

}  // namespace sx
