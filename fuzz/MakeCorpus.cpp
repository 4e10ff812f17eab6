// Writes the seed corpora of the fuzz targets into the directory given (fuzz/corpus):
//   sx_decode  short streams of every kind the converter decodes, from the tests' encoders, and
//              language tracks as the scan cuts them out of movies;
//   sx_header  the header blocks of those streams, and of a language track;
//   sx_microtalk  two blocks of MicroTalk-style bits each, in the target's input form: RELP
//              frames, reduced bandwidth, the PCM revision, a loop start, hand-made multipulse;
//   scan       containers that hold such streams in the places where the scan's rules bite:
//              window borders, end patterns ahead of or right behind a start marker, a stream
//              cut off by the end of the file, streams that span several windows; movies whose
//              audio comes in language tracks, and text that only reads like a track's header;
//   split      parameter texts, and names separated by zero bytes for the round trip;
//   l3_repack  L3-custom granule frames from a real encoder's frames, with PCM-only frames, in
//              areas of a few frames.
// The output is the same on every run, so the committed corpus can be made again at will.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sx/HeaderParser.h"
#include "tests/support/MovieBuilder.h"
#include "tests/support/sx/MicroTalkTestEncoder.h"
#include "tests/support/sx/MpegStreamBuilder.h"
#include "tests/support/sx/MpegTestEncoders.h"
#include "tests/support/sx/StreamBuilder.h"
#include "tests/support/sx/TestBytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;
using testsupport::StreamKind;

constexpr std::size_t kWindowBytes = 100000;

void WriteFile(const fs::path& dir, const std::string& name, const Bytes& bytes) {
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", (dir / name).c_str());
        std::exit(1);
    }
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

struct Seed {
    std::string name;
    testsupport::StreamRecipe recipe;
};

testsupport::StreamRecipe Recipe(StreamKind kind, int channels, bool bigEndianSizes = false) {
    testsupport::StreamRecipe recipe;
    recipe.kind = kind;
    recipe.channels = channels;
    recipe.blockCounts = {28, 13};
    recipe.bigEndianSizes = bigEndianSizes;
    recipe.seed = static_cast<std::uint32_t>(channels) + 1;
    return recipe;
}

std::vector<Seed> StreamSeeds() {
    std::vector<Seed> seeds{
        {"pcm16-interleaved-stereo", Recipe(StreamKind::Pcm16Interleaved, 2)},
        {"pcm16-interleaved-table-3ch", Recipe(StreamKind::Pcm16InterleavedTable, 3)},
        {"pcm8-interleaved-mono", Recipe(StreamKind::Pcm8Interleaved, 1)},
        {"pcm16-be-planar-table-4ch", Recipe(StreamKind::Pcm16BePlanarTable, 4)},
        {"pcm16-le-planar-table-6ch", Recipe(StreamKind::Pcm16LePlanarTable, 6)},
        {"pcm16-be-planar-oldest-be-sizes", Recipe(StreamKind::Pcm16BePlanarOldest, 2, true)},
        {"pcm8-planar-oldest-be-sizes", Recipe(StreamKind::Pcm8PlanarOldest, 5, true)},
        {"stereo-packed-stereo", Recipe(StreamKind::StereoPacked, 2)},
        {"adpcm-oldest-stereo", Recipe(StreamKind::AdpcmOldest, 2)},
        {"adpcm-r1-stereo", Recipe(StreamKind::AdpcmR1, 2)},
        {"adpcm-r2-mono", Recipe(StreamKind::AdpcmR2, 1)},
        {"adpcm-r3-stereo", Recipe(StreamKind::AdpcmR3, 2)},
        {"ima-stereo", Recipe(StreamKind::Ima, 2)},
        {"fixed-layout-pcm", Recipe(StreamKind::FixedLayoutPcm, 2)},
        {"fixed-layout-ima", Recipe(StreamKind::FixedLayoutIma, 1)},
        {"ps-adpcm-oldest-stereo", Recipe(StreamKind::PsAdpcmOldest, 2)},
        {"ps-adpcm-table-3ch", Recipe(StreamKind::PsAdpcmTable, 3)},
        {"dsp-adpcm-big-endian-stereo", Recipe(StreamKind::DspAdpcmBigEndian, 2)},
        {"dsp-adpcm-prefixed-mono", Recipe(StreamKind::DspAdpcmPrefixed, 1)},
        {"vadpcm-stereo", Recipe(StreamKind::Vadpcm, 2)},
        {"fixed-ima-stereo", Recipe(StreamKind::FixedIma, 2)},
    };
    Seed uncompressed{"adpcm-r1-uncompressed-frames", Recipe(StreamKind::AdpcmR1, 2)};
    uncompressed.recipe.pcmFrameEvery = 2;
    seeds.push_back(uncompressed);
    Seed silent{"ps-adpcm-silent-frames", Recipe(StreamKind::PsAdpcmOldest, 1)};
    silent.recipe.silentFrameEvery = 2;
    seeds.push_back(silent);
    Seed leading{"adpcm-r2-leading-field-no-rate", Recipe(StreamKind::AdpcmR2, 2)};
    leading.recipe.leadingField = true;
    leading.recipe.writeSampleRate = false;
    seeds.push_back(leading);
    return seeds;
}

// The header block at the start of a stream, by its own size field.
Bytes HeaderBlock(const Bytes& stream) {
    const bool bigEndian = sx::SizesAreBigEndian(&stream[4]);
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t byte = stream[4 + (bigEndian ? i : 3 - i)];
        size = (size << 8) | byte;
    }
    return Bytes(stream.begin(), stream.begin() + size);
}

// Bytes that hold no marker, varied so that the containers do not compress to nothing.
Bytes Filler(std::size_t size, std::uint32_t seed) {
    Bytes bytes(size);
    for (auto& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>('a' + (seed >> 16) % 26);
    }
    return bytes;
}

Bytes Join(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

const Bytes kStart = Text("SCHl");
const Bytes kEnd = {'S', 'C', 'E', 'l', 0x08};

void WriteScanSeeds(const fs::path& dir, const Bytes& streamA, const Bytes& streamB) {
    WriteFile(dir, "empty", {});
    WriteFile(dir, "no-marker", Filler(64, 1));
    WriteFile(dir, "one-stream-at-start", streamA);
    WriteFile(dir, "two-streams-with-gaps",
              Join({Filler(17, 2), streamA, Filler(5, 3), streamB, Filler(9, 4)}));
    WriteFile(dir, "end-pattern-right-behind-start", Join({kStart, kEnd, kStart, kEnd}));
    WriteFile(dir, "end-pattern-ahead-of-start",
              Join({kEnd, Filler(3, 5), kStart, Filler(7, 6), kEnd}));
    WriteFile(dir, "stream-cut-by-end-of-file", Join({Filler(11, 7), kStart, Filler(20, 8)}));
    WriteFile(dir, "start-marker-is-last-bytes", Join({Filler(11, 9), kStart}));
    WriteFile(dir, "end-pattern-is-last-bytes", Join({kStart, Filler(30, 10), kEnd}));

    // A start marker across the border of the first full window.
    WriteFile(dir, "start-marker-across-window",
              Join({Filler(kWindowBytes - 2, 11), streamA, Filler(100, 12)}));
    // A stream whose end pattern lies more than a window past its start marker, across the
    // border between the first two windows that follow the marker.
    WriteFile(dir, "stream-spanning-windows",
              Join({Filler(10, 13), kStart, Filler(kWindowBytes - 1, 14), kEnd, Filler(50, 15),
                    streamB}));
    // The next stream only after more than a window of bytes without a marker.
    WriteFile(dir, "next-stream-beyond-window",
              Join({streamA, Filler(kWindowBytes + 10, 16), streamB}));
}

// Small movies: a header block, video blocks and the audio of a few streams between them, with
// the default ids or in language tracks.
testsupport::Movie SmallMovie(const std::vector<testsupport::MovieAudio>& audio,
                              bool bigEndianSizes = false) {
    testsupport::MovieRecipe recipe;
    recipe.audio = audio;
    recipe.bigEndianSizes = bigEndianSizes;
    return testsupport::BuildMovie(recipe);
}

Bytes Track(const testsupport::Movie& movie, std::size_t index) {
    const testsupport::Span& span = movie.spans[index];
    return Bytes(movie.bytes.begin() + span.start, movie.bytes.begin() + span.end);
}

void WriteTrackSeeds(const fs::path& root, const Bytes& streamA, const Bytes& streamB) {
    const fs::path scan = root / "scan";
    const fs::path decode = root / "sx_decode";
    const testsupport::Movie two = SmallMovie({{streamA, "EN"}, {streamB, ""}, {streamA, "FR"}});
    WriteFile(scan, "movie-default-and-two-languages", two.bytes);
    WriteFile(scan, "movie-six-languages",
              SmallMovie({{streamA, "EN"},
                          {streamB, "FR"},
                          {streamA, "DE"},
                          {streamB, "IT"},
                          {streamA, "ES"},
                          {streamB, "RU"}})
                  .bytes);
    WriteFile(scan, "movie-unterminated-track",
              SmallMovie({{streamA, "EN"}, {streamB, "FR", false}}).bytes);
    WriteFile(scan, "track-header-across-window", Join({Filler(kWindowBytes - 6, 17), two.bytes}));
    // Text and blocks that read like a track's header without being one, around one that is,
    // in every form and size order.
    WriteFile(scan, "track-header-lookalikes",
              Join({Text("SHOW SHIP "), testsupport::HexBytes("5348454e0b000000 50540000"),
                    testsupport::HexBytes("5348454e00100010 50540000"),
                    testsupport::HexBytes("5348656e0c000000 50540000"),
                    testsupport::HexBytes("5348454e00000010 01000000 47535452"),
                    testsupport::HexBytes("5348465220000000 5041546c"), Filler(9, 18),
                    testsupport::HexBytes("5345454e08 5345465208")}));

    WriteFile(decode, "track-in-movie", Track(two, 0));
    WriteFile(root / "sx_header", "track-in-movie", HeaderBlock(Track(two, 0)));
    WriteFile(decode, "default-stream-in-movie", Track(two, 1));
    testsupport::MovieRecipe corrupt;
    corrupt.audio = {{streamA, "EN"}, {streamB, "FR"}};
    corrupt.corruptVideoRound = 2;
    corrupt.corruptVideoSize = 0x000FFF00;
    WriteFile(decode, "track-corrupt-video-size", Track(testsupport::BuildMovie(corrupt), 0));
    const Bytes bigEndian =
        testsupport::EncodeStream(Recipe(StreamKind::Pcm16BePlanarOldest, 2, true)).bytes;
    WriteFile(decode, "track-big-endian-sizes",
              Track(SmallMovie({{bigEndian, "MX"}, {streamA, "JP"}}, true), 0));
}

void WriteSplitSeeds(const fs::path& dir) {
    using namespace std::string_literals;
    const std::vector<std::pair<std::string, std::string>> texts{
        {"play-form", "-wave \"temp.asf\" -=\"temp.wav\""},
        {"convert-form", "-wave \"/opt/kestrin/toconvert.asf\" -=\"/opt/kestrin/music.dat1.asf\""},
        {"blanks-and-tabs", "  a\tb  \t c "},
        {"quotes-glued", "a\"b c\"d \"\" e\"\"\"f\""},
        {"backslashes", "a\\\\b \\\"c\\\\\\\" d\\\\\\\\\"e f\" \\"},
        {"names-with-zero-bytes", "in \"put\\\0out\\put\\\\\0-dash"s},
        {"non-ascii", "m\xC3\xBAsica \xFF\xFE.wav"},
    };
    for (const auto& [name, text] : texts) {
        WriteFile(dir, name, Text(text));
    }
}

// ---- The MicroTalk-style codec ----------------------------------------------------------------

using testsupport::MicroTalkStreamHeader;
using testsupport::RelpFrame;
using testsupport::RelpStream;

// Frames that repeat a pulse at the full pitch gain, with plain samples over the first frame in
// the PCM revision and the uncoded half interpolated in reduced bandwidth.
std::vector<RelpFrame> EchoFrames(std::size_t frames, bool pulse, bool pcmFrames) {
    std::vector<RelpFrame> out(frames, testsupport::EchoFrame(20, 15));
    for (RelpFrame& frame : out) {
        frame.firstIndex = 40;
        frame.subframes[2].uncodedZero = false;
    }
    if (pulse) {
        out[0].subframes[0].pulses[0] = 1;
        out[0].subframes[2].pulses[7] = -1;
    }
    if (pcmFrames) {
        out[0].pcm = testsupport::PcmRun{3, {100, -100, 50}, std::nullopt};
    }
    return out;
}

// The input of the sx_microtalk target: options, then the two blocks' bits (no flag bytes).
Bytes MicroTalkInput(bool pcmFrames, std::uint32_t count, std::uint32_t loopStart,
                     const Bytes& first, const Bytes& second) {
    Bytes input{
        static_cast<std::uint8_t>(pcmFrames ? 1 : 0), static_cast<std::uint8_t>(count),
        static_cast<std::uint8_t>(count >> 8),        static_cast<std::uint8_t>(loopStart / 16),
        static_cast<std::uint8_t>(first.size()),      static_cast<std::uint8_t>(first.size() >> 8)};
    return Join({input, first, second});
}

Bytes Bits(const std::vector<RelpFrame>& frames, const RelpStream& stream, bool withHeader) {
    testsupport::LsbBitWriter writer;
    testsupport::WriteRelpFrames(writer, frames, stream, withHeader);
    return writer.Bytes();
}

void WriteMicroTalkSeeds(const fs::path& dir) {
    const RelpStream full{{.gainBase = 7, .gainStep = 28}, false};
    const RelpStream reduced{{.reducedBandwidth = true, .thresholdField = 15}, false};
    const RelpStream pcm{{}, true};
    WriteFile(dir, "relp",
              MicroTalkInput(false, 864, 0, Bits(EchoFrames(2, true, false), full, true),
                             Bits(EchoFrames(2, false, false), full, false)));
    WriteFile(dir, "reduced-bandwidth",
              MicroTalkInput(false, 500, 0, Bits(EchoFrames(2, true, false), reduced, true),
                             Bits(EchoFrames(2, false, false), reduced, false)));
    WriteFile(dir, "pcm-revision",
              MicroTalkInput(true, 700, 0, Bits(EchoFrames(2, true, true), pcm, true),
                             Bits(EchoFrames(2, true, true), pcm, false)));
    // The loop start ends the first frame: a fresh stream, header and all, follows its last bit.
    testsupport::LsbBitWriter looped;
    testsupport::WriteRelpFrames(looped, EchoFrames(1, true, false), full, true);
    testsupport::WriteRelpFrames(looped, EchoFrames(1, true, false), reduced, true);
    WriteFile(dir, "loop-start",
              MicroTalkInput(false, 864, 432, looped.Bytes(),
                             Bits(EchoFrames(2, false, false), reduced, false)));
    // A hand-made multipulse frame: threshold 17, first index 0; per sub-frame +1, -1, 0, +2,
    // an escape to +9 and two zero runs.
    const Bytes multipulse = testsupport::HexBytes(
        "1e000004410821841042000092fdedffffd7000048f6b7ffff5f030020d9dffeff7f0d0080647ffbffff35");
    WriteFile(dir, "multipulse", MicroTalkInput(false, 432, 0, multipulse, multipulse));
}

// Whole MicroTalk-style streams for the converter's targets: both ratios, the oldest layout,
// two channels, the PCM revision.
std::vector<std::pair<std::string, Bytes>> MicroTalkStreams() {
    std::vector<std::pair<std::string, Bytes>> streams;
    const auto stream = [&](const std::string& name, MicroTalkStreamHeader header, bool reduced,
                            bool pcmFrames) {
        const RelpStream bits{{.reducedBandwidth = reduced}, pcmFrames};
        std::vector<testsupport::MicroTalkBlock> blocks;
        for (const std::uint32_t count : {432u, 300u}) {
            const bool first = blocks.empty();
            // The encoder starts afresh at the loop start, here the second block.
            const bool fresh = first || header.loopStart.has_value();
            const Bytes area =
                testsupport::RelpArea(EchoFrames(1, first, pcmFrames), bits, fresh, first ? 1 : 0);
            blocks.push_back({count, std::vector<Bytes>(header.channels, area)});
        }
        streams.emplace_back(name, testsupport::MicroTalkStreamBytes(header, blocks));
    };
    MicroTalkStreamHeader header;
    header.channels = 2;
    stream("microtalk-10-1-stereo", header, true, false);
    header.channels = 1;
    header.version = 3;
    header.platform = 0x0A;
    header.codec2 = 0x16;
    header.loopStart = 432;
    stream("microtalk-5-1-pcm-revision-loop", header, false, true);
    MicroTalkStreamHeader oldest;
    oldest.version = std::nullopt;
    oldest.codec2 = std::nullopt;
    oldest.codec1 = 0x09;
    stream("microtalk-10-1-oldest", oldest, true, false);
    return streams;
}

// ---- L3-custom -------------------------------------------------------------------------------

// The fuzz target's input: the channel byte, then areas of `perArea` frames, each with its
// big-endian u16 length in front.
Bytes RepackInput(const std::vector<Bytes>& frames, int channels, std::size_t perArea) {
    Bytes input{static_cast<std::uint8_t>(channels - 1)};
    for (std::size_t at = 0; at < frames.size(); at += perArea) {
        Bytes area;
        for (std::size_t i = at; i < at + perArea && i < frames.size(); ++i) {
            area.insert(area.end(), frames[i].begin(), frames[i].end());
        }
        input.push_back(static_cast<std::uint8_t>(area.size() >> 8));
        input.push_back(static_cast<std::uint8_t>(area.size()));
        input.insert(input.end(), area.begin(), area.end());
    }
    return input;
}

std::vector<Bytes> GranuleFrames(int rate, int channels, int kbps, std::size_t samples) {
    using namespace testsupport;
    const Bytes mp3 =
        EncodeLayer3(MpegTestSignal(samples, channels, 2), channels, rate, kbps, false);
    std::vector<Bytes> granules;
    for (const Bytes& frame : SplitMpegFrames(mp3)) {
        for (Bytes& granule : ToGranuleFrames(frame)) {
            granules.push_back(std::move(granule));
        }
    }
    return granules;
}

void WriteRepackSeeds(const fs::path& dir) {
    using testsupport::PcmOnlyFrame;
    WriteFile(dir, "mono-mpeg1", RepackInput(GranuleFrames(32000, 1, 48, 5000), 1, 3));
    WriteFile(dir, "stereo-mpeg2", RepackInput(GranuleFrames(22050, 2, 64, 3000), 2, 2));
    std::vector<Bytes> withPcm = GranuleFrames(44100, 2, 96, 4000);
    const std::vector<std::int16_t> samples{100, -100, 200, -200, 300, -300};
    withPcm.insert(withPcm.begin() + 1, PcmOnlyFrame(47, samples, 2));
    withPcm.insert(withPcm.begin() + 6, PcmOnlyFrame(1200, samples, 2));
    withPcm.push_back(PcmOnlyFrame(0, samples, 2));
    WriteFile(dir, "stereo-mpeg1-pcm-frames", RepackInput(withPcm, 2, 4));
}

// Short streams of the MPEG-based codecs: a few frames in blocks of one or two.
std::vector<std::pair<std::string, Bytes>> MpegStreamSeeds() {
    using namespace testsupport;
    auto stream = [](std::uint32_t codec, int channels, int rate, std::vector<MpegBlock> blocks) {
        return BuildMpegStream(RecipeOfBlocks(codec, channels, rate, std::move(blocks)));
    };
    const std::vector<Bytes> layer2 =
        SplitMpegFrames(EncodeLayer2(MpegTestSignal(3000, 2, 1), 2, 32000, 64));
    const std::vector<Bytes> layer3 =
        SplitMpegFrames(EncodeLayer3(MpegTestSignal(1800, 1, 1), 1, 22050, 32, true));
    std::vector<Bytes> granules = GranuleFrames(32000, 2, 64, 3000);
    granules.insert(granules.begin() + 1,
                    PcmOnlyFrame(47, std::vector<std::int16_t>{5, -5, 6, -6}, 2));
    std::vector<MpegBlock> pcmBlocks = IntoBlocks(granules, 3, 576, 1105);
    pcmBlocks[0].count -= 576;  // the PCM-only frame adds no samples
    // Three mono streams of the same length, one per channel.
    const std::vector<Bytes> mono = GranuleFrames(32000, 1, 32, 3000);
    std::vector<MpegBlock> threeChannels = IntoBlocks(mono, 3, 576, 1105);
    for (MpegBlock& block : threeChannels) {
        block.areas.push_back(block.areas[0]);
        block.areas.push_back(block.areas[0]);
    }
    return {
        {"mpeg-layer2-stereo",
         stream(kCodecMpegLayer2, 2, 32000, IntoBlocks(layer2, 1, 1152, 481))},
        {"mpeg-layer3-mono", stream(kCodecMpegLayer3, 1, 22050, IntoBlocks(layer3, 2, 576, 0))},
        {"l3-custom-stereo-pcm-frame", stream(kCodecL3Custom, 2, 32000, pcmBlocks)},
        {"l3-custom-3ch", stream(kCodecL3Custom, 3, 32000, threeChannels)},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    Bytes streamA;
    Bytes streamB;
    for (const Seed& seed : StreamSeeds()) {
        const Bytes stream = testsupport::EncodeStream(seed.recipe).bytes;
        WriteFile(root / "sx_decode", seed.name, stream);
        WriteFile(root / "sx_header", seed.name, HeaderBlock(stream));
        if (seed.name == "adpcm-r2-mono") {
            streamA = stream;
        } else if (seed.name == "pcm8-interleaved-mono") {
            streamB = stream;
        }
    }
    std::vector<std::pair<std::string, Bytes>> streams = MicroTalkStreams();
    for (auto& seed : MpegStreamSeeds()) {
        streams.push_back(std::move(seed));
    }
    for (const auto& [name, stream] : streams) {
        WriteFile(root / "sx_decode", name, stream);
        WriteFile(root / "sx_header", name, HeaderBlock(stream));
    }
    WriteMicroTalkSeeds(root / "sx_microtalk");
    WriteScanSeeds(root / "scan", streamA, streamB);
    WriteTrackSeeds(root, streamA, streamB);
    WriteSplitSeeds(root / "split");
    WriteRepackSeeds(root / "l3_repack");
    return 0;
}
