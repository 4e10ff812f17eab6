/*
 * Builds complete test streams: a header block, a block holding the number of data blocks, the
 * data blocks (each optionally preceded by a loop block) and a cut end block, with the layout,
 * tags and byte orders taken from one traits row per StreamKind. While it writes each channel's
 * bytes it runs its own copy of the decoder rules (or a ChannelEncoder), so the exact samples a
 * decoder must output are collected alongside. Per-channel ADPCM history, IMA state, frame
 * counters and encoders live across all data blocks, so blocks must be encoded in stream order.
 * ParseWav and ToWavOrder read a converter's WAV output back for comparison.
 */
#include "tests/support/sx/StreamBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "tests/support/sx/DspAdpcmEncoder.h"
#include "tests/support/sx/EncoderParts.h"
#include "tests/support/sx/FixedImaEncoder.h"
#include "tests/support/sx/PsAdpcmEncoder.h"
#include "tests/support/sx/VadpcmEncoder.h"

namespace testsupport {
namespace {

// Samples in one ADPCM frame; short last pieces of a block hold fewer, and PS-ADPCM block counts
// are rounded up to a multiple of this.
constexpr std::size_t kFrameSamples = 28;

// ---- Bytes ---------------------------------------------------------------------------------

void PutId(std::vector<std::uint8_t>& out, const char (&id)[5]) {
    // Only the four characters go out, not the literal's terminating null.
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(id[i]));
    }
}

// Overwrites four bytes already present at `at` (nothing is appended), in the byte order Put32
// uses for `be`; this is how size fields are filled in after their block is complete.
void Set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v, bool be) {
    std::vector<std::uint8_t> bytes;
    Put32(bytes, v, be);
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

// A tag with its value in the fewest big-endian bytes (at least one).
void PutTag(std::vector<std::uint8_t>& out, std::uint8_t tag, std::uint32_t value) {
    // Grows the length while bytes remain above it, capped at 4: 22050 (0x5622) gives length 2 and
    // the bytes tag, 2, 0x56, 0x22, while 0 gives length 1 and one zero byte.
    int length = 1;
    while (length < 4 && (value >> (8 * length)) != 0) {
        ++length;
    }
    Put8(out, tag);
    Put8(out, length);
    // Most significant byte first, each one the value shifted down by whole bytes.
    for (int i = length - 1; i >= 0; --i) {
        Put8(out, value >> (8 * i));
    }
}

// Zero padding; block sizes are filled in after this, so they count the padding.
void PadTo4(std::vector<std::uint8_t>& out) {
    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
}

// ---- The decoder rules, restated for the simulation ------------------------------------------

constexpr std::array<int, 4> kTap1{0, 240, 460, 392};
// Together with kTap1, the weights of the last and second-to-last outputs per filter index, in
// 256ths; filter 0 predicts zero, so its output is the scaled nibble alone.
constexpr std::array<int, 4> kTap2{0, 0, -208, -220};

// The last two decoded outputs, newest in h1, kept after clamping as this simulation's decoder
// keeps them.
struct History {
    std::int32_t h1 = 0;
    std::int32_t h2 = 0;
};

// The nibble times 2^(20-shift), divided later by 256, counts in steps of 2^(12-shift). Example:
// nibble 3, filter 1, shift 12, h1 1000, h2 0, no half: scaled 768, sum 768 + 240000 = 240768,
// which FloorDiv then divides by 256 before Clamp16. addHalf adds 128 first, half of one output
// step.
std::int32_t AdpcmOutput(int nibble, int filter, int shift, bool addHalf, History& h) {
    const std::int64_t scaled =
        static_cast<std::int64_t>(nibble) * (std::int64_t{1} << (20 - shift));
    const std::int64_t sum = scaled + std::int64_t{kTap1[filter]} * h.h1 +
                             std::int64_t{kTap2[filter]} * h.h2 + (addHalf ? 128 : 0);
    const std::int32_t out = Clamp16(FloorDiv(sum, 256));
    // The history moves on with the clamped output, so the next sample is predicted from what the
    // decoder really produced.
    h.h2 = h.h1;
    h.h1 = out;
    return out;
}

// One encoded frame; output has one entry per target sample, so a short last piece has fewer than
// 28, and its unused nibbles stay zero.
struct AdpcmFrame {
    int filter = 0;
    int shift = 0;
    std::array<int, kFrameSamples> nibbles{};  // -8..7
    std::vector<std::int16_t> output;
};

// Picks the filter and shift that follow `target` best and returns the frame with the exact
// output the decoder must give; `history` moves on as the decoder's does.
AdpcmFrame EncodeAdpcmFrame(const std::vector<std::int16_t>& target, bool addHalf,
                            History& history) {
    // Tries all 4 filters by 13 shifts from a copy of the incoming history each time and keeps the
    // try with the smallest squared error; the strict comparison keeps the earliest try on a tie.
    // An empty target gives error 0 on the first try, so filter 0 and shift 0 are chosen with the
    // history unchanged.
    AdpcmFrame best;
    double bestError = std::numeric_limits<double>::infinity();
    History bestHistory;
    for (int filter = 0; filter < 4; ++filter) {
        for (int shift = 0; shift <= 12; ++shift) {
            AdpcmFrame frame;
            frame.filter = filter;
            frame.shift = shift;
            History h = history;
            double error = 0;
            for (std::size_t i = 0; i < target.size(); ++i) {
                // The prediction here is an estimate in doubles only used to pick the nibble; the
                // error below is measured on AdpcmOutput's exact result, clamping included.
                const double predicted = (double(kTap1[filter]) * h.h1 +
                                          double(kTap2[filter]) * h.h2 + (addHalf ? 128 : 0)) /
                                         256.0;
                // The value one nibble unit adds: shift 0 gives 4096, shift 12 gives 1. Example:
                // residual 1000 at shift 4 is 1000 / 256, about 3.9, rounded to 4; residuals
                // beyond -8..7 steps are clamped.
                const double step = std::ldexp(1.0, 12 - shift);
                const int nibble = std::clamp(
                    static_cast<int>(std::lround((target[i] - predicted) / step)), -8, 7);
                frame.nibbles[i] = nibble;
                const std::int32_t out = AdpcmOutput(nibble, filter, shift, addHalf, h);
                frame.output.push_back(static_cast<std::int16_t>(out));
                error += double(out - target[i]) * double(out - target[i]);
            }
            if (error < bestError) {
                bestError = error;
                best = frame;
                bestHistory = h;
            }
        }
    }
    // Only the chosen try's end state is kept, so the next frame continues from the decoder's
    // state after this frame.
    history = bestHistory;
    return best;
}

// Filter in the high nibble and shift in the low one; filters 0..3 and shifts 0..12 both fit.
void PutAdpcmFrame(std::vector<std::uint8_t>& out, const AdpcmFrame& frame) {
    Put8(out, (frame.filter << 4) | frame.shift);
    PutNibbles(out, frame.nibbles, false);
}

// An uncompressed frame whose history pair differs from its last samples, so that a decoder
// taking the history from the samples shows.
void PutPcmFrame(std::vector<std::uint8_t>& out, const std::vector<std::int16_t>& target,
                 History& history, std::vector<std::int16_t>& expected) {
    // With a single sample, the second history value is taken from that same sample. Offsets of +7
    // and -7 are clamped, so at 32767 the first one vanishes.
    const std::int32_t last = target.back();
    const std::int32_t before = target.size() > 1 ? target[target.size() - 2] : last;
    history.h1 = Clamp16(last + 7);
    history.h2 = Clamp16(before - 7);
    // The marker byte, then both history values and 28 samples, all big-endian; samples past a
    // short piece are written as zero, and only the real samples go to `expected`.
    Put8(out, 0xEE);
    Put16(out, static_cast<std::uint16_t>(history.h1), true);
    Put16(out, static_cast<std::uint16_t>(history.h2), true);
    for (std::size_t i = 0; i < kFrameSamples; ++i) {
        Put16(out, i < target.size() ? static_cast<std::uint16_t>(target[i]) : 0, true);
    }
    expected.insert(expected.end(), target.begin(), target.end());
}

// ---- What each kind looks like ----------------------------------------------------------------

enum class Layout {
    // Interleaved holds one shared area sample by sample across channels; Planar keeps each
    // channel's samples together; StereoPacked pairs two channels' nibbles in one frame;
    // AdpcmPerChannel gives each channel its own frames; Ima shares one state area and nibble
    // stream.
    Interleaved,
    Planar,
    StereoPacked,
    AdpcmPerChannel,
    Ima,
    EncodedChannels,  // one ChannelEncoder per channel
};

// The codecs whose channels a ChannelEncoder codes.
enum class ChannelCodec { None, PsAdpcm, DspAdpcm, Vadpcm, FixedIma };

struct KindTraits {
    StreamKind kind;
    const char* name;
    // Patch writes "PT" and the platform, Generic writes "GSTR", Fixed writes the PATl layout
    // instead of tags.
    enum { Patch, Generic, Fixed } header;
    std::uint32_t platform;
    std::optional<std::uint32_t> versionTag;
    std::optional<std::uint32_t> codec1Tag;
    std::optional<std::uint32_t> codec2Tag;
    std::optional<std::uint32_t> bitsTag;
    Layout layout;
    int bytesPerSample;  // PCM
    bool samplesBigEndian;
    bool fieldsBigEndian;
    bool offsetTable;
    bool historyPrefix;
    bool addHalf;
    bool pcmFrames;
    std::uint32_t defaultRate;
    ChannelCodec channelCodec = ChannelCodec::None;
};

// Marks kinds with no platform default, so EncodeStream always uses the recipe's or the seed's
// rate for them.
constexpr std::uint32_t kNoRate = 0;

// One row a kind: header form, platform, the tags it writes (empty: left out), the block layout,
// bytes per PCM sample, then the flags sample BE, field BE, offset table, history prefix,
// + 128 rounding and uncompressed frames, and the default sample rate of the platform.
// clang-format off
const std::array kKinds{
    KindTraits{StreamKind::Pcm16Interleaved, "Pcm16Interleaved", KindTraits::Patch, 0x00, {}, {}, {}, {},
               Layout::Interleaved, 2, false, false, false, false, false, false, 22050},
    KindTraits{StreamKind::Pcm16InterleavedTable, "Pcm16InterleavedTable", KindTraits::Patch, 0x06, {}, {}, 0x00, {},
               Layout::Interleaved, 2, true, true, true, false, false, false, 24000},
    KindTraits{StreamKind::Pcm8Interleaved, "Pcm8Interleaved", KindTraits::Patch, 0x00, {}, 0x00, {}, 8,
               Layout::Interleaved, 1, false, false, false, false, false, false, 22050},
    KindTraits{StreamKind::Pcm16BePlanarTable, "Pcm16BePlanarTable", KindTraits::Patch, 0x06, {}, {}, {}, {},
               Layout::Planar, 2, true, true, true, false, false, false, 24000},
    KindTraits{StreamKind::Pcm16LePlanarTable, "Pcm16LePlanarTable", KindTraits::Patch, 0x07, {}, {}, {}, {},
               Layout::Planar, 2, false, false, true, false, false, false, 24000},
    KindTraits{StreamKind::Pcm16BePlanarOldest, "Pcm16BePlanarOldest", KindTraits::Patch, 0x04, {}, {}, {}, {},
               Layout::Planar, 2, true, true, false, false, false, false, 22050},
    KindTraits{StreamKind::Pcm8PlanarOldest, "Pcm8PlanarOldest", KindTraits::Patch, 0x03, {}, 0x00, {}, 8,
               Layout::Planar, 1, true, true, false, false, false, false, 22050},
    KindTraits{StreamKind::StereoPacked, "StereoPacked", KindTraits::Patch, 0x00, {}, 0x07, {}, {},
               Layout::StereoPacked, 0, false, false, false, false, true, false, 22050},
    KindTraits{StreamKind::AdpcmOldest, "AdpcmOldest", KindTraits::Patch, 0x00, {}, {}, 0x0A, {},
               Layout::AdpcmPerChannel, 0, false, false, false, false, true, false, 22050},
    KindTraits{StreamKind::AdpcmR1, "AdpcmR1", KindTraits::Patch, 0x00, 1, {}, {}, {},
               Layout::AdpcmPerChannel, 0, false, false, true, true, true, true, 22050},
    KindTraits{StreamKind::AdpcmR2, "AdpcmR2", KindTraits::Patch, 0x00, 2, {}, {}, {},
               Layout::AdpcmPerChannel, 0, false, false, true, false, false, true, 22050},
    KindTraits{StreamKind::AdpcmR3, "AdpcmR3", KindTraits::Generic, 0x08, {}, {}, {}, {},
               Layout::AdpcmPerChannel, 0, false, true, true, false, false, true, 48000},
    KindTraits{StreamKind::Ima, "Ima", KindTraits::Patch, 0x00, {}, 0x02, {}, {},
               Layout::Ima, 0, false, false, false, false, false, false, 22050},
    KindTraits{StreamKind::FixedLayoutPcm, "FixedLayoutPcm", KindTraits::Fixed, 0, {}, 0x00, {}, 16,
               Layout::Planar, 2, false, false, false, false, false, false, kNoRate},
    KindTraits{StreamKind::FixedLayoutIma, "FixedLayoutIma", KindTraits::Fixed, 0, {}, 0x02, {}, {},
               Layout::Ima, 0, false, false, false, false, false, false, kNoRate},
    KindTraits{StreamKind::PsAdpcmOldest, "PsAdpcmOldest", KindTraits::Patch, 0x01, {}, {}, {}, {},
               Layout::EncodedChannels, 0, false, false, false, false, false, false, 22050, ChannelCodec::PsAdpcm},
    KindTraits{StreamKind::PsAdpcmTable, "PsAdpcmTable", KindTraits::Patch, 0x05, {}, {}, {}, {},
               Layout::EncodedChannels, 0, false, false, true, false, false, false, 22050, ChannelCodec::PsAdpcm},
    KindTraits{StreamKind::DspAdpcmBigEndian, "DspAdpcmBigEndian", KindTraits::Patch, 0x10, {}, {}, {}, {},
               Layout::EncodedChannels, 0, false, true, true, false, false, false, 32000, ChannelCodec::DspAdpcm},
    KindTraits{StreamKind::DspAdpcmPrefixed, "DspAdpcmPrefixed", KindTraits::Patch, 0x14, {}, {}, {}, {},
               Layout::EncodedChannels, 0, false, false, true, true, false, false, 32000, ChannelCodec::DspAdpcm},
    KindTraits{StreamKind::Vadpcm, "Vadpcm", KindTraits::Patch, 0x02, 1, {}, {}, {},
               Layout::EncodedChannels, 0, false, true, true, false, false, false, 22050, ChannelCodec::Vadpcm},
    KindTraits{StreamKind::FixedIma, "FixedIma", KindTraits::Patch, 0x07, {}, {}, 0x14, {},
               Layout::EncodedChannels, 0, false, false, true, false, false, false, 24000, ChannelCodec::FixedIma},
    KindTraits{StreamKind::FixedImaBigEndian, "FixedImaBigEndian", KindTraits::Patch, 0x06, {}, {}, 0x14, {},
               Layout::EncodedChannels, 0, false, true, true, false, false, false, 24000, ChannelCodec::FixedIma},
};
// clang-format on

const KindTraits& TraitsOf(StreamKind kind) {
    // Every StreamKind has exactly one row in kKinds, found by a linear search.
    return *std::find_if(kKinds.begin(), kKinds.end(),
                         [&](const KindTraits& t) { return t.kind == kind; });
}

// The decoder coefficients of channels 1 to 6, for the codecs that need them.
void PutCoefficientTags(std::vector<std::uint8_t>& block, const KindTraits& t, int channels) {
    // One tag per channel index; each tag is followed by a length byte and the value, so a DSP
    // value takes 16 * 2 + 1 = 33 bytes.
    constexpr std::array<std::uint8_t, 6> kTags{0x8F, 0x90, 0x91, 0xAB, 0xAC, 0xAD};
    for (int ch = 0; ch < channels; ++ch) {
        Bytes value;
        if (t.channelCodec == ChannelCodec::DspAdpcm) {
            // 16 coefficients in the platform's byte order, then a byte that is not used.
            for (const std::int16_t c : DspCoefficientsFor(ch)) {
                Put16(value, static_cast<std::uint16_t>(c), t.fieldsBigEndian);
            }
            Put8(value, 0x5A);
        } else if (t.channelCodec == ChannelCodec::Vadpcm) {
            value = VadpcmCodebookBlob(VadpcmCodebookFor(ch));
        } else {
            // Codecs without coefficients return at the first channel, so nothing is written for
            // them.
            return;
        }
        Put8(block, kTags[ch]);
        Put8(block, static_cast<unsigned>(value.size()));
        block.insert(block.end(), value.begin(), value.end());
    }
}

// One encoder per channel keeps that channel's state across blocks; the DSP and VADPCM tables
// chosen by channel match those PutCoefficientTags writes. ChannelCodec::None gives nullptr, and
// every EncodedChannels row names a codec, so EncodeBlock is never reached with it.
std::unique_ptr<ChannelEncoder> MakeChannelEncoder(const KindTraits& t, const StreamRecipe& recipe,
                                                   int channel) {
    switch (t.channelCodec) {
        case ChannelCodec::PsAdpcm:
            return std::make_unique<PsAdpcmEncoder>(recipe.silentFrameEvery);
        case ChannelCodec::DspAdpcm:
            return std::make_unique<DspAdpcmEncoder>(DspCoefficientsFor(channel));
        case ChannelCodec::Vadpcm:
            return std::make_unique<VadpcmEncoder>(VadpcmCodebookFor(channel));
        case ChannelCodec::FixedIma:
            return std::make_unique<FixedImaEncoder>();
        case ChannelCodec::None:
            break;
    }
    return nullptr;
}

// PS-ADPCM blocks hold whole frames, as a decoder counts their samples from their size.
std::vector<std::uint32_t> BlockCountsFor(const KindTraits& t,
                                          const std::vector<std::uint32_t>& asked) {
    std::vector<std::uint32_t> counts = asked;
    if (t.channelCodec == ChannelCodec::PsAdpcm) {
        for (auto& count : counts) {
            // Rounds up to whole frames: 30 becomes 56, 28 stays 28, 0 stays 0.
            count = (count + 27) / 28 * 28;
        }
    }
    return counts;
}

std::vector<std::uint8_t> HeaderBlock(const StreamRecipe& recipe, const KindTraits& t,
                                      std::uint32_t rate, std::uint32_t total) {
    std::vector<std::uint8_t> block;
    PutId(block, "SCHl");
    // The size covers the whole block, id and this field included, and is set once padding is
    // done.
    Put32(block, 0, false);  // size, set below
    if (recipe.leadingField) {
        Put32(block, 0x00100000, false);
    }
    if (t.header == KindTraits::Fixed) {
        const bool console = t.kind == StreamKind::FixedLayoutIma;
        // PATl's id sits at patl, zeros run to patl + 0x0C, and the u32 4 there puts the body at
        // patl + 0x10; the TMpl/TMxl id follows 0x28 bytes into the body, then 0x18 bytes of
        // fields.
        const std::size_t patl = block.size();
        PutId(block, "PATl");
        block.resize(patl + 0x0C, 0);
        Put32(block, 4, false);  // the body starts 4 bytes after this field
        const std::size_t body = patl + 0x10;
        block.resize(body + 0x28, 0);
        PutId(block, console ? "TMxl" : "TMpl");
        std::vector<std::uint8_t> f(0x18, 0);
        f[0] = 0;
        // Both Fixed rows set codec1Tag, so the dereference below has a value; FixedLayoutIma has
        // no bits tag and gets 16.
        f[1] = static_cast<std::uint8_t>(t.bitsTag.value_or(16));
        f[2] = static_cast<std::uint8_t>(recipe.channels);
        f[3] = static_cast<std::uint8_t>(*t.codec1Tag);
        // Only the low 16 bits of the rate are stored, little-endian.
        f[6] = static_cast<std::uint8_t>(rate), f[7] = static_cast<std::uint8_t>(rate >> 8);
        // The IMA layout keeps the total 4 bytes later than the PCM one; 0xFFFFFFFF stands in when
        // no total is to be written, and the loop fields follow the total.
        const std::size_t totalAt = console ? 0x0C : 0x08;
        Set32(f, totalAt, recipe.writeTotal ? total : 0xFFFFFFFF, false);
        // The loop's start and end, or none.
        Set32(f, totalAt + 4, recipe.loopStart.value_or(0), false);
        Set32(f, totalAt + 8, recipe.loopEnd.value_or(0xFFFFFFFF), false);
        block.insert(block.end(), f.begin(), f.end());
    } else {
        if (t.header == KindTraits::Generic) {
            PutId(block, "GSTR");
            Put32(block, 1, false);
        } else {
            Put8(block, 'P'), Put8(block, 'T');
            Put16(block, t.platform, false);
        }
        // Tag 0x06 with length 1 and value 0x65, written for every Patch and Generic header.
        Put8(block, 0x06), Put8(block, 1), Put8(block, 0x65);  // an ignored priority tag
        Put8(block, 0xFD);
        if (t.versionTag)
            PutTag(block, 0x80, *t.versionTag);
        if (t.bitsTag)
            PutTag(block, 0x81, *t.bitsTag);
        PutTag(block, 0x82, recipe.channels);
        if (t.codec1Tag)
            PutTag(block, 0x83, *t.codec1Tag);
        // Leaving the rate tag out makes a decoder fall back to the platform default, which
        // EncodeStream then reports.
        if (recipe.writeSampleRate)
            PutTag(block, 0x84, rate);
        if (recipe.writeTotal)
            PutTag(block, 0x85, total);
        if (recipe.loopStart)
            PutTag(block, 0x86, *recipe.loopStart);
        if (recipe.loopEnd)
            PutTag(block, 0x87, *recipe.loopEnd);
        if (t.codec2Tag)
            PutTag(block, 0xA0, *t.codec2Tag);
        // Coefficients follow the other tags and precede the 0xFF that ends the list.
        PutCoefficientTags(block, t, recipe.channels);
        Put8(block, 0xFF);
    }
    PadTo4(block);
    // Only this size field follows bigEndianSizes; the tag values stay as written.
    Set32(block, 4, static_cast<std::uint32_t>(block.size()), recipe.bigEndianSizes);
    return block;
}

}  // namespace

std::string StreamKindName(StreamKind kind) {
    return TraitsOf(kind).name;
}

std::vector<std::int16_t> MakeSignal(std::size_t frames, int channels, std::uint32_t seed) {
    std::vector<std::int16_t> out(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        for (int ch = 0; ch < channels; ++ch) {
            // Time always advances at 22050 samples a second, whatever rate the stream states.
            const double t = double(i) / 22050.0;
            // Example: channel 0, seed 1 gives a 233 Hz tone plus a third one at 699 Hz.
            const double f1 = 220.0 * (1 + ch) + 13.0 * seed;
            // The swell runs from 0.1 to 1.1, so |v| stays at or below 20000 * 1.1 + 6000 = 28000.
            const double swell = 0.6 + 0.5 * std::sin(2 * M_PI * 0.7 * t + ch);
            double v = 20000 * swell * std::sin(2 * M_PI * f1 * t) +
                       6000 * std::sin(2 * M_PI * 3 * f1 * t + seed);
            out[i * channels + ch] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
        }
    }
    return out;
}

EncodedStream EncodeStream(const StreamRecipe& recipe) {
    const KindTraits& t = TraitsOf(recipe.kind);
    const int channels = recipe.channels;
    const std::vector<std::uint32_t> blockCounts = BlockCountsFor(t, recipe.blockCounts);
    std::uint64_t sum = 0;
    for (auto c : blockCounts)
        sum += c;
    // An override may differ from the samples actually encoded; the output below is cut to the
    // smaller of the two.
    const std::uint32_t total = recipe.totalOverride.value_or(static_cast<std::uint32_t>(sum));

    EncodedStream result;
    // The recipe's rate, or 32000 - 7 * seed (31993 for seed 1), applies when the rate is written
    // or the kind has no default; otherwise the platform default applies and the recipe's rate is
    // ignored.
    result.sampleRate = (recipe.writeSampleRate || t.defaultRate == kNoRate)
                            ? recipe.sampleRate.value_or(32000 - 7 * recipe.seed)
                            : t.defaultRate;
    // Sized by the rounded block counts, so PS-ADPCM signals cover whole frames.
    result.signal = MakeSignal(sum, channels, recipe.seed);

    std::vector<std::uint8_t>& out = result.bytes;
    out = HeaderBlock(recipe, t, result.sampleRate, total);
    PutId(out, "SCCl");
    // A 12-byte block: id, size, and the number of data blocks, that count always little-endian.
    Put32(out, 12, recipe.bigEndianSizes);
    Put32(out, static_cast<std::uint32_t>(blockCounts.size()), false);

    // These states are created once and carried from block to block, so block n continues where
    // block n - 1 stopped.
    std::vector<History> adpcm(channels);
    std::vector<ImaEncoderState> ima(channels);
    std::vector<int> framesSoFar(channels, 0);
    std::vector<std::vector<std::int16_t>> expected(channels);
    std::vector<std::unique_ptr<ChannelEncoder>> encoders;
    for (int ch = 0; ch < channels; ++ch) {
        encoders.push_back(MakeChannelEncoder(t, recipe, ch));
    }
    std::size_t first = 0;
    for (const std::uint32_t count : blockCounts) {
        // Copies one channel's samples of this block out of the interleaved signal; `first` and
        // `count` are captured by reference and must not change while it is used.
        auto channelSamples = [&](int ch) {
            std::vector<std::int16_t> s(count);
            for (std::uint32_t i = 0; i < count; ++i)
                s[i] = result.signal[(first + i) * channels + ch];
            return s;
        };
        std::vector<std::uint8_t> block;
        PutId(block, "SCDl");
        Put32(block, 0, false);
        // A PS-ADPCM decoder must not read the count field: make it wrong.
        const bool countFromSize = t.channelCodec == ChannelCodec::PsAdpcm;
        // The sample count of this block, in the kind's field order; PS-ADPCM blocks deliberately
        // get count + 1.
        Put32(block, countFromSize ? count + 1 : count, t.fieldsBigEndian);

        // Each channel's bytes, in the order the layout keeps them.
        std::vector<std::vector<std::uint8_t>> areas(channels);
        std::vector<std::uint8_t> shared;  // interleaved data or the packed stereo frames
        for (int ch = 0; ch < channels; ++ch) {
            const std::vector<std::int16_t> target = channelSamples(ch);
            std::vector<std::uint8_t>& area = areas[ch];
            switch (t.layout) {
                case Layout::Planar:
                case Layout::Interleaved:
                    for (auto v : target) {
                        // An 8-bit sample keeps only the high byte, so the decoder gives it back
                        // times 256: -300 shifts to -2 and is expected as -512.
                        const std::int16_t coded =
                            t.bytesPerSample == 1 ? static_cast<std::int16_t>((v >> 8) * 256) : v;
                        expected[ch].push_back(coded);
                    }
                    break;
                case Layout::AdpcmPerChannel:
                    // Four stored-history bytes open the channel's area, then the frames follow
                    // through the fallthrough below.
                    if (t.historyPrefix) {
                        Put16(area, 0x1234, false),
                            Put16(area, 0x4321, false);  // stored history, skipped
                    }
                    [[fallthrough]];
                case Layout::StereoPacked:
                    // Stereo packed streams are encoded jointly after this loop; with any other
                    // channel count each channel gets ordinary per-channel frames.
                    if (t.layout == Layout::StereoPacked && channels == 2)
                        break;
                    for (std::size_t at = 0; at < count; at += kFrameSamples) {
                        const std::vector<std::int16_t> piece(
                            target.begin() + at,
                            target.begin() + std::min<std::size_t>(count, at + kFrameSamples));
                        // Counts frames per channel over the whole stream, so pcmFrameEvery 3
                        // makes every channel's 3rd, 6th and later frames uncompressed, whatever
                        // block they fall in; only kinds with pcmFrames do this.
                        ++framesSoFar[ch];
                        if (t.pcmFrames && recipe.pcmFrameEvery > 0 &&
                            framesSoFar[ch] % recipe.pcmFrameEvery == 0) {
                            PutPcmFrame(area, piece, adpcm[ch], expected[ch]);
                            continue;
                        }
                        const AdpcmFrame frame = EncodeAdpcmFrame(piece, t.addHalf, adpcm[ch]);
                        PutAdpcmFrame(area, frame);
                        expected[ch].insert(expected[ch].end(), frame.output.begin(),
                                            frame.output.end());
                    }
                    break;
                case Layout::EncodedChannels:
                    if (t.historyPrefix) {
                        Put16(area, 0xBEEF, false),
                            Put16(area, 0x7FFF, false);  // stored history, skipped
                    }
                    // The encoder appends the channel's bytes after any prefix and its exact
                    // expected samples, keeping its own state for the next block.
                    encoders[ch]->EncodeBlock(target, area, expected[ch]);
                    break;
                // IMA is encoded after the loop, since its channels share one state area and
                // nibble stream.
                case Layout::Ima:
                    break;
            }
        }
        // Interleaved bytes come straight from the signal, one sample per channel in turn, in the
        // kind's sample order.
        if (t.layout == Layout::Interleaved) {
            for (std::uint32_t i = 0; i < count; ++i) {
                for (int ch = 0; ch < channels; ++ch) {
                    const std::int16_t v = result.signal[(first + i) * channels + ch];
                    if (t.bytesPerSample == 1)
                        Put8(shared, static_cast<std::uint8_t>(v >> 8));
                    else
                        Put16(shared, static_cast<std::uint16_t>(v), t.samplesBigEndian);
                }
            }
        }
        if (t.layout == Layout::Planar) {
            for (int ch = 0; ch < channels; ++ch) {
                for (auto v : channelSamples(ch)) {
                    if (t.bytesPerSample == 1)
                        Put8(areas[ch], static_cast<std::uint8_t>(v >> 8));
                    else
                        Put16(areas[ch], static_cast<std::uint16_t>(v), t.samplesBigEndian);
                }
            }
        }
        // Each 28-sample step encodes left then right with the half rounding, giving a 30-byte
        // frame: both filters in one byte, both shifts in one byte, then 28 bytes pairing the
        // nibbles, left high; a short last piece leaves zero nibbles.
        if (t.layout == Layout::StereoPacked && channels == 2) {
            const auto left = channelSamples(0), right = channelSamples(1);
            for (std::size_t at = 0; at < count; at += kFrameSamples) {
                const std::size_t end = std::min<std::size_t>(count, at + kFrameSamples);
                const AdpcmFrame l =
                    EncodeAdpcmFrame({left.begin() + at, left.begin() + end}, true, adpcm[0]);
                const AdpcmFrame r =
                    EncodeAdpcmFrame({right.begin() + at, right.begin() + end}, true, adpcm[1]);
                Put8(shared, (l.filter << 4) | r.filter);
                Put8(shared, (l.shift << 4) | r.shift);
                for (std::size_t i = 0; i < kFrameSamples; ++i)
                    Put8(shared, ((l.nibbles[i] & 0xF) << 4) | (r.nibbles[i] & 0xF));
                expected[0].insert(expected[0].end(), l.output.begin(), l.output.end());
                expected[1].insert(expected[1].end(), r.output.begin(), r.output.end());
            }
        }
        if (t.layout == Layout::Ima) {
            // The state stored for each channel is the running state at the block's start.
            std::vector<std::uint8_t> state;
            // Two state entries are always written, each a predictor and an index in
            // little-endian; a mono stream's second entry is a default state.
            for (int ch = 0; ch < 2; ++ch) {
                const ImaEncoderState s = ch < channels ? ima[ch] : ImaEncoderState{};
                Put16(state, static_cast<std::uint16_t>(s.predictor), false);
                Put16(state, static_cast<std::uint16_t>(s.index), false);
            }
            // The state is taken before this block is encoded, so a decoder can start the block
            // from it.
            shared = state;
            std::vector<std::vector<int>> nibbles(channels);
            for (int ch = 0; ch < channels; ++ch) {
                for (auto v : channelSamples(ch)) {
                    nibbles[ch].push_back(ImaEncodeNibble(v, ima[ch]));
                    // The predictor after each nibble is the value the decoder reconstructs.
                    expected[ch].push_back(static_cast<std::int16_t>(ima[ch].predictor));
                }
            }
            // Stereo puts one sample of each channel in a byte, left in the high nibble; mono puts
            // two samples in a byte, the earlier one high, and an odd count leaves the last low
            // nibble zero.
            if (channels == 2) {
                for (std::uint32_t i = 0; i < count; ++i)
                    Put8(shared, (nibbles[0][i] << 4) | nibbles[1][i]);
            } else {
                for (std::uint32_t i = 0; i < count; i += 2)
                    Put8(shared, (nibbles[0][i] << 4) | (i + 1 < count ? nibbles[0][i + 1] : 0));
            }
        }

        if (t.offsetTable) {
            // Channel areas go in reverse order, to show that only the table places them.
            std::vector<std::uint32_t> offsets(channels);
            std::vector<std::uint8_t> data;
            // Interleaved offsets point at each channel's first sample within the shared data:
            // stereo 16-bit gives 0 and 2.
            if (t.layout == Layout::Interleaved) {
                for (int ch = 0; ch < channels; ++ch)
                    offsets[ch] = ch * t.bytesPerSample;
                data = shared;
            } else {
                // Areas go last channel first; areas of 30 and 40 bytes for channels 0 and 1 give
                // channel 1 offset 0 and channel 0 offset 40, counted from the data after the
                // table.
                for (int ch = channels - 1; ch >= 0; --ch) {
                    offsets[ch] = static_cast<std::uint32_t>(data.size());
                    data.insert(data.end(), areas[ch].begin(), areas[ch].end());
                }
            }
            for (auto o : offsets)
                Put32(block, o, t.fieldsBigEndian);
            block.insert(block.end(), data.begin(), data.end());
        } else {
            // Only kinds without an offset table reach here, so this covers AdpcmOldest and
            // StereoPacked.
            if (t.layout == Layout::StereoPacked || t.layout == Layout::AdpcmPerChannel) {
                for (int i = 0; i < 8; ++i)
                    Put8(block, 0x5A);  // stored history, skipped
            }
            // Only PsAdpcmOldest reaches here, as PsAdpcmTable has an offset table.
            if (countFromSize) {
                Put32(block, 0xC0FFEE, false);  // the second field of unknown meaning
            }
            block.insert(block.end(), shared.begin(), shared.end());
            // Shared data comes first, then each channel's area in channel order; for Planar and
            // EncodedChannels the shared part is empty.
            for (auto& area : areas)
                block.insert(block.end(), area.begin(), area.end());
        }
        PadTo4(block);
        // The size counts id, size field, count, any table or extra fields, the data and padding.
        Set32(block, 4, static_cast<std::uint32_t>(block.size()), recipe.bigEndianSizes);
        // A 16-byte loop block goes before the data block whose first sample is listed; an entry
        // matching no block's start writes nothing.
        if (std::find(recipe.loopBlocksAt.begin(), recipe.loopBlocksAt.end(), first) !=
            recipe.loopBlocksAt.end()) {
            // Its payload is not known; bytes that read as nothing a decoder could use.
            PutId(out, "SCLl");
            Put32(out, 16, recipe.bigEndianSizes);
            Put32(out, static_cast<std::uint32_t>(first), false);
            Put32(out, 0xDEADBEEF, false);
        }
        out.insert(out.end(), block.begin(), block.end());
        // Counts already rounded for PS-ADPCM, so the next block's first sample matches the
        // signal's layout.
        first += count;
    }
    PutId(out, "SCEl");
    Put32(out, 8, recipe.bigEndianSizes);
    // Dropping 3 bytes leaves the end block's id and the first byte of its size: 0x08 with
    // little-endian sizes, 0x00 with big-endian ones.
    if (recipe.cutEndBlock)
        out.erase(out.end() - 3, out.end());

    // With a written total, output stops at the smaller of total and encoded samples; an override
    // above the sum still gives the sum.
    const std::size_t frames = std::min<std::uint64_t>(sum, recipe.writeTotal ? total : sum);
    for (std::size_t i = 0; i < frames; ++i) {
        for (int ch = 0; ch < channels; ++ch)
            result.expected.push_back(expected[ch][i]);
    }
    // The signal is cut to the same length as the expected output.
    result.signal.resize(frames * channels);
    return result;
}

// Reads little-endian fields; a file not starting with "RIFF" and "WAVE", or whose RIFF size is
// not its length minus 8, returns invalid.
ParsedWav ParseWav(const std::vector<std::uint8_t>& wav) {
    ParsedWav parsed;
    auto u16 = [&](std::size_t at) {
        return static_cast<std::uint16_t>(wav[at] | (wav[at + 1] << 8));
    };
    auto u32 = [&](std::size_t at) {
        return std::uint32_t{u16(at)} | (std::uint32_t{u16(at + 2)} << 16);
    };
    // All three checks must pass before any chunk is read.
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 ||
        std::memcmp(&wav[8], "WAVE", 4) != 0 || u32(4) != wav.size() - 8) {
        return parsed;
    }
    std::size_t at = 12;
    while (at + 8 <= wav.size()) {
        const std::uint32_t size = u32(at + 4);
        // A chunk running past the end stops the walk and returns what was read so far.
        if (at + 8 + size > wav.size())
            return parsed;
        if (std::memcmp(&wav[at], "fmt ", 4) == 0) {
            parsed.formatTag = u16(at + 8);
            parsed.channels = u16(at + 10);
            parsed.sampleRate = u32(at + 12);
            // A WAVE_FORMAT_EXTENSIBLE chunk of 40 bytes or more has its channel mask 20 bytes
            // into its body.
            if (parsed.formatTag == 0xFFFE && size >= 40)
                parsed.channelMask = u32(at + 28);
        } else if (std::memcmp(&wav[at], "data", 4) == 0) {
            // Pairs of bytes become samples; an odd trailing byte is ignored, and a second data
            // chunk appends to the first.
            for (std::size_t i = 0; i + 1 < size; i += 2) {
                parsed.samples.push_back(static_cast<std::int16_t>(u16(at + 8 + i)));
            }
            // Valid only if a fmt chunk with channels came before this data chunk.
            parsed.valid = parsed.channels != 0;
        }
        // Chunks are padded to even sizes, so an odd size skips one more byte.
        at += 8 + size + (size & 1);
    }
    return parsed;
}

// Each WAV slot takes the stream channel listed at its position: for six channels FL, FR, FC, LFE,
// BL and BR take stream channels 0, 2, 1, 5, 3 and 4.
std::vector<std::int16_t> ToWavOrder(const std::vector<std::int16_t>& samples, int channels) {
    // Four stream channels are FL RL FR RR, six are FL C FR RL RR LFE; WAV keeps FL FR FC LFE BL
    // BR.
    static const std::vector<std::vector<int>> kSourceOf{
        {}, {0}, {0, 1}, {0, 1, 2}, {0, 2, 1, 3}, {0, 1, 2, 3, 4}, {0, 2, 1, 5, 3, 4}};
    std::vector<std::int16_t> out(samples.size());
    // Whole frames only; a trailing partial frame stays zero in the output.
    for (std::size_t f = 0; f + channels <= samples.size(); f += channels) {
        for (int ch = 0; ch < channels; ++ch)
            out[f + ch] = samples[f + kSourceOf[channels][ch]];
    }
    return out;
}

}  // namespace testsupport
