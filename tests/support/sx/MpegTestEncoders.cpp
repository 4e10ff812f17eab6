/*
 * Produces real MPEG audio for tests with libmp3lame and libtwolame, and cuts a frame sequence
 * into frames by the lengths their headers give. It also rewrites a Layer III frame, bit by bit,
 * into one frame per granule. BitCursor and BitSink are the bit reader and writer that this
 * rewrite uses, and FrameLength computes each frame's size from its header. The decode helpers run
 * the converter's own wrapper and float conversion, so expected samples come from the same path as
 * the converter's output.
 */
#include "tests/support/sx/MpegTestEncoders.h"

#include <lame.h>
#include <twolame.h>

#include <cmath>
#include <stdexcept>

#include "sx/codecs/FloatToPcm16.h"
#include "sx/codecs/MpegDecoder.h"

namespace testsupport {
namespace {

// Reads and writes MSB-first bit fields, written apart from the converter's own bit reader so
// that the granule frames do not depend on the code they test.
struct BitCursor {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    // Reads count bits MSB-first from the current bit position and advances it, throwing as soon
    // as a bit past the last byte is asked for.
    std::uint32_t Take(int count) {
        std::uint32_t v = 0;
        for (int i = 0; i < count; ++i, ++at) {
            if (at / 8 >= bytes.size()) {
                throw std::runtime_error("frame shorter than its side information says");
            }
            v = (v << 1) | ((bytes[at / 8] >> (7 - at % 8)) & 1u);
        }
        return v;
    }
};

struct BitSink {
    Bytes out;
    std::size_t bits = 0;
    // Appends the low count bits of v, high bit first, starting a new zero byte at each byte
    // boundary, so a partial last byte stays zero-filled.
    void Put(std::uint32_t v, int count) {
        for (int i = count - 1; i >= 0; --i, ++bits) {
            if (bits % 8 == 0) {
                out.push_back(0);
            }
            out.back() |= static_cast<std::uint8_t>(((v >> i) & 1u) << (7 - bits % 8));
        }
    }
    // Moves bits one at a time, so neither side needs to be byte-aligned.
    void CopyFrom(BitCursor& in, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            Put(in.Take(1), 1);
        }
    }
};

// Frame length from the header, by the standard's formulas.
std::size_t FrameLength(std::span<const std::uint8_t> h) {
    static const int kL2[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
    static const int kL3[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kLsf[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int kRates[4][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    // The first 11 bits must all be set (frame sync).
    if (h.size() < 4 || h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) {
        throw std::runtime_error("no frame header");
    }
    // The version bits pick a row of kRates and the two sampling-rate bits pick a column.
    const int version = (h[1] >> 3) & 3;
    const int layer = 4 - ((h[1] >> 1) & 3);
    const int index = h[2] >> 4;
    const int rate = kRates[version][(h[2] >> 2) & 3];
    const int padding = (h[2] >> 1) & 1;
    const bool mpeg1 = version == 3;
    // MPEG-2 and 2.5 always use kLsf whatever the layer; MPEG-1 uses kL2 or kL3 by layer.
    const int kbps = !mpeg1 ? kLsf[index] : layer == 2 ? kL2[index] : kL3[index];
    const int slots = (layer == 3 && !mpeg1) ? 72 : 144;
    // For the Layer III stream used here, MPEG-2 at 22050 Hz and 64 kbps: 72 × 64 × 1000 / 22050 =
    // 208 bytes, or 209 with padding.
    return std::size_t(slots * kbps * 1000 / rate + padding);
}

}  // namespace

// Per channel, a tone whose frequency depends on the channel and the seed, panned slowly by a
// sine, plus a second tone whose frequency rises with time; the peak is at most 9000 + 4000 =
// 13000, within 16 bits.
std::vector<std::int16_t> MpegTestSignal(std::size_t frames, int channels, std::uint32_t seed) {
    std::vector<std::int16_t> out(frames * std::size_t(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i);
        for (int c = 0; c < channels; ++c) {
            const double f1 = 0.010 + 0.003 * c + 0.001 * (seed % 7);
            const double f2 = 0.071 + 0.0000004 * t;
            const double pan = 0.5 + 0.5 * std::sin(t * 0.0003 + c);
            const double v = 9000.0 * pan * std::sin(t * f1) + 4000.0 * std::sin(t * f2 + c);
            out[i * std::size_t(channels) + std::size_t(c)] = static_cast<std::int16_t>(v);
        }
    }
    return out;
}

Bytes EncodeLayer3(std::span<const std::int16_t> signal, int channels, int sampleRate, int kbps,
                   bool bitReservoir) {
    lame_global_flags* gf = lame_init();
    lame_set_num_channels(gf, channels);
    lame_set_in_samplerate(gf, sampleRate);
    lame_set_out_samplerate(gf, sampleRate);
    lame_set_brate(gf, kbps);
    // One channel is encoded as mono, anything else as joint stereo.
    lame_set_mode(gf, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_disable_reservoir(gf, bitReservoir ? 0 : 1);
    lame_set_bWriteVbrTag(gf, 0);
    lame_set_write_id3tag_automatic(gf, 0);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        throw std::runtime_error("libmp3lame refused the settings");
    }
    // Frames per channel: 8000 interleaved stereo samples give 4000.
    const int frames = int(signal.size()) / channels;
    // Room for the encode call's worst case, 1.25 bytes per frame plus 7200, and more for the
    // flush: 4000 frames give 5000 + 7200 + 16384 = 28584 bytes.
    Bytes out(std::size_t(1.25 * frames + 7200 + 16384));
    std::vector<std::int16_t> pcm(signal.begin(), signal.end());
    // Stereo goes through the interleaved call; mono passes no right channel.
    int n =
        channels == 2
            ? lame_encode_buffer_interleaved(gf, pcm.data(), frames, out.data(), int(out.size()))
            : lame_encode_buffer(gf, pcm.data(), nullptr, frames, out.data(), int(out.size()));
    if (n < 0) {
        lame_close(gf);
        throw std::runtime_error("libmp3lame failed");
    }
    // The flush writes after the n bytes already encoded; a negative flush result adds nothing.
    const int tail = lame_encode_flush(gf, out.data() + n, int(out.size()) - n);
    lame_close(gf);
    out.resize(std::size_t(n + std::max(tail, 0)));
    return out;
}

Bytes EncodeLayer2(std::span<const std::int16_t> signal, int channels, int sampleRate, int kbps) {
    twolame_options* options = twolame_init();
    twolame_set_num_channels(options, channels);
    twolame_set_in_samplerate(options, sampleRate);
    twolame_set_out_samplerate(options, sampleRate);
    twolame_set_bitrate(options, kbps);
    twolame_set_mode(options, channels == 1 ? TWOLAME_MONO : TWOLAME_JOINT_STEREO);
    if (twolame_init_params(options) != 0) {
        twolame_close(&options);
        throw std::runtime_error("libtwolame refused the settings");
    }
    const int frames = int(signal.size()) / channels;
    // Two bytes of output room per frame, plus a fixed margin for the flush.
    Bytes out(std::size_t(frames) * 2 + 16384);
    std::vector<std::int16_t> pcm(signal.begin(), signal.end());
    int n = 0;
    if (channels == 2) {
        n = twolame_encode_buffer_interleaved(options, pcm.data(), frames, out.data(),
                                              int(out.size()));
    } else {
        // Mono passes the same buffer as both channels.
        n = twolame_encode_buffer(options, pcm.data(), pcm.data(), frames, out.data(),
                                  int(out.size()));
    }
    // The flush runs only after a successful encode, and the options are closed before either
    // failure throws.
    const int tail = n < 0 ? 0 : twolame_encode_flush(options, out.data() + n, int(out.size()) - n);
    twolame_close(&options);
    if (n < 0 || tail < 0) {
        throw std::runtime_error("libtwolame failed");
    }
    out.resize(std::size_t(n + tail));
    return out;
}

std::vector<Bytes> SplitMpegFrames(std::span<const std::uint8_t> frames) {
    std::vector<Bytes> out;
    std::size_t at = 0;
    while (at < frames.size()) {
        // FrameLength throws when the bytes at `at` do not begin with a frame sync, so a gap or
        // trailing bytes end the split with an error.
        const std::size_t length = FrameLength(frames.subspan(at));
        // A frame whose computed length runs past the input is refused, not kept short.
        if (at + length > frames.size()) {
            throw std::runtime_error("last frame cut short");
        }
        out.emplace_back(frames.begin() + std::ptrdiff_t(at),
                         frames.begin() + std::ptrdiff_t(at + length));
        at += length;
    }
    return out;
}

// Reads the header and side information, then writes one frame per granule: a zero byte, the
// version, the rate index, the mode, the mode extension and the granule index; the scfsi bits in
// the second MPEG-1 granule; each channel's side fields for that granule; then each channel's main
// data.
std::vector<Bytes> ToGranuleFrames(std::span<const std::uint8_t> frame) {
    BitCursor in{frame};
    in.Take(11);  // sync
    const std::uint32_t versionId = in.Take(2);
    in.Take(2);  // layer
    // The protection bit is 0 when a 16-bit CRC follows the header.
    const bool crc = in.Take(1) == 0;
    in.Take(4);  // bitrate
    const std::uint32_t rateIndex = in.Take(2);
    in.Take(2);  // padding, private
    const std::uint32_t mode = in.Take(2);
    const std::uint32_t modeExtension = in.Take(2);
    // The remaining header bits, skipped and not copied.
    in.Take(4);
    if (crc) {
        in.Take(16);
    }
    const bool mpeg1 = versionId == 3;
    const int channels = mode == 3 ? 1 : 2;
    const int granules = mpeg1 ? 2 : 1;
    // Side fields after part2_3_length: 47 bits per granule and channel in MPEG-1, 51 in MPEG-2
    // and 2.5.
    const int rest = mpeg1 ? 47 : 51;
    // main_data_begin (9 bits in MPEG-1, 8 otherwise) must be 0, so the main data starts right
    // after the side information.
    if (in.Take(mpeg1 ? 9 : 8) != 0) {
        throw std::runtime_error("main_data_begin is not 0: the frame uses the bit reservoir");
    }
    // Private bits: 5 for mono or 3 for stereo in MPEG-1, and 1 or 2 in MPEG-2 and 2.5.
    in.Take(mpeg1 ? (channels == 1 ? 5 : 3) : (channels == 1 ? 1 : 2));
    std::uint32_t scfsi[2] = {};
    if (mpeg1) {
        for (int c = 0; c < channels; ++c) {
            scfsi[c] = in.Take(4);
        }
    }
    // Each granule's and channel's side fields: part2_3_length, and the bits after it.
    std::size_t sideAt[2][2] = {};
    std::uint32_t length[2][2] = {};
    for (int g = 0; g < granules; ++g) {
        for (int c = 0; c < channels; ++c) {
            sideAt[g][c] = in.at;
            length[g][c] = in.Take(12);
            in.Take(rest);
        }
    }
    // Main data is read in granule order and, within a granule, in channel order, each part
    // part2_3_length bits long, so mainAt only moves forward across both loops; any bits after the
    // last part are dropped.
    std::size_t mainAt = in.at;
    std::vector<Bytes> out;
    for (int g = 0; g < granules; ++g) {
        BitSink sink;
        sink.Put(0x00, 8);
        sink.Put(versionId, 2);
        sink.Put(rateIndex, 2);
        sink.Put(mode, 2);
        sink.Put(modeExtension, 2);
        sink.Put(std::uint32_t(g), 1);
        if (mpeg1 && g == 1) {
            for (int c = 0; c < channels; ++c) {
                sink.Put(scfsi[c], 4);
            }
        }
        for (int c = 0; c < channels; ++c) {
            // Side fields are copied from their recorded positions in the source frame, 12 + rest
            // bits each.
            BitCursor side{frame, sideAt[g][c]};
            sink.CopyFrom(side, std::size_t(12 + rest));
        }
        for (int c = 0; c < channels; ++c) {
            BitCursor main{frame, mainAt};
            sink.CopyFrom(main, length[g][c]);
            mainAt += length[g][c];
        }
        // A granule frame whose bit count is not a multiple of 8 ends on a zero-filled partial
        // byte.
        out.push_back(std::move(sink.out));
    }
    return out;
}

Bytes PcmOnlyFrame(std::uint16_t offset, std::span<const std::int16_t> samples, int channels) {
    // The count is samples per channel: 6 interleaved samples over 2 channels give 3, and the
    // frame is 5 + 2 × 6 = 17 bytes.
    const auto count = static_cast<std::uint16_t>(samples.size() / std::size_t(channels));
    Bytes out{0xEE, std::uint8_t(offset >> 8), std::uint8_t(offset), std::uint8_t(count >> 8),
              std::uint8_t(count)};
    // Each sample's two's-complement bits, high byte first.
    for (const std::int16_t s : samples) {
        const auto u = static_cast<std::uint16_t>(s);
        out.push_back(std::uint8_t(u >> 8));
        out.push_back(std::uint8_t(u));
    }
    return out;
}

std::vector<float> DecodeMpegFloats(std::span<const std::uint8_t> frames) {
    sx::MpegDecoder decoder;
    std::vector<float> out;
    // All frames go in through one Feed; the single Read must end by asking for more input, and
    // any other result throws.
    if (!decoder.Feed(frames) || decoder.Read(out) != sx::MpegDecoder::Result::NeedMore) {
        throw std::runtime_error("libmpg123 failed on the reference frames");
    }
    return out;
}

std::vector<std::int16_t> ToPcm16(std::span<const float> floats) {
    std::vector<std::int16_t> out;
    // Uses the converter's own conversion, so expected samples match its output exactly.
    sx::AppendPcm16(floats, out);
    return out;
}

}  // namespace testsupport
