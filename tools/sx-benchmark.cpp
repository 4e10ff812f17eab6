// Converter benchmark: decodes a 10-minute 44.1 kHz stereo stream of each main ADPCM kind (R1,
// R2 and the stereo-packed form), a 10-minute 22.05 kHz mono stream of each MicroTalk ratio
// (10:1 and 5:1) and a 10-minute 44.1 kHz stereo stream of each MPEG-based codec (Layer II,
// Layer III, L3-custom), and prints the time, the multiple of real time and the peak memory. The
// stream is written to a file block by block and decoded from that file, so that neither side
// holds the whole stream; a 1-minute run before it shows that the peak does not grow with the
// stream's length. The MPEG streams repeat ten seconds of a real encoder's frames; the encoder
// runs in a child process, so that its memory is not counted.
//
// Run: build/bin/kestrin-sx-benchmark [minutes] [directory for the stream and WAV files, default
// /tmp]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sx/ByteOrder.h"
#include "sx/ByteSource.h"
#include "sx/Decoder.h"
#include "sx/OutputFile.h"
#include "tests/support/sx/MicroTalkTestEncoder.h"
#include "tests/support/sx/MpegStreamBuilder.h"
#include "tests/support/sx/MpegTestEncoders.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kChannels = 2;
constexpr std::uint32_t kBlockSamples = 2000;  // not a multiple of 28, as in real streams
constexpr std::uint32_t kFrameSamples = 28;

enum class Kind { R1, R2, StereoPacked, MicroTalk10, MicroTalk5, Layer2, Layer3, L3Custom };

// The speech codec's streams: 22.05 kHz mono in blocks of three 432-sample frames, as in real
// streams.
constexpr std::uint32_t kSpeechRate = 22050;
constexpr std::uint32_t kSpeechBlockSamples = 1296;

bool IsSpeech(Kind kind) {
    return kind == Kind::MicroTalk10 || kind == Kind::MicroTalk5;
}

bool IsMpeg(Kind kind) {
    return kind == Kind::Layer2 || kind == Kind::Layer3 || kind == Kind::L3Custom;
}

std::uint32_t RateOf(Kind kind) {
    return IsSpeech(kind) ? kSpeechRate : kRate;
}

const char* nameOf(Kind kind) {
    switch (kind) {
        case Kind::R1:
            return "R1";
        case Kind::R2:
            return "R2";
        case Kind::StereoPacked:
            return "stereo-packed";
        case Kind::MicroTalk10:
            return "microtalk-10-1";
        case Kind::MicroTalk5:
            return "microtalk-5-1";
        case Kind::Layer2:
            return "layer-2";
        case Kind::Layer3:
            return "layer-3";
        case Kind::L3Custom:
            return "l3-custom";
    }
    return "";
}

struct Random {
    std::uint32_t state = 2463534242u;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t b[4];
    sx::StoreU32Le(b, v);
    out.insert(out.end(), b, b + 4);
}

void putText(std::vector<std::uint8_t>& out, const char* text) {
    while (*text != 0)
        out.push_back(static_cast<std::uint8_t>(*text++));
}

// An ADPCM frame with a valid filter, a moderate shift and random nibbles: the decoder does the
// same work whatever the nibbles say.
void putFrame(std::vector<std::uint8_t>& out, Random& random, std::size_t nibbleBytes) {
    out.push_back(static_cast<std::uint8_t>(((random.next() % 4) << 4) | (6 + random.next() % 7)));
    for (std::size_t i = 0; i < nibbleBytes; ++i)
        out.push_back(static_cast<std::uint8_t>(random.next()));
}

// Random RELP frames of the test encoder. Only the first reflection coefficient varies, but the
// synthesis does the same work whatever the coefficients are. The 10:1 stream codes half the
// excitation and interpolates the rest; the 5:1 stream is the revision with plain-sample frames,
// and every 40th frame carries 216 plain samples.
std::vector<testsupport::RelpFrame> SpeechFrames(Random& random, std::size_t count, bool fiveToOne,
                                                 std::uint64_t& frameNumber) {
    std::vector<testsupport::RelpFrame> frames(count);
    for (testsupport::RelpFrame& frame : frames) {
        frame.firstIndex = 24 + random.next() % 40;  // at or above the threshold: RELP
        for (testsupport::RelpSubframe& sub : frame.subframes) {
            sub.lag = random.next() % 200;
            sub.pitch = random.next() % 16;
            sub.gainIndex = random.next() % 40;
            sub.alignment = random.next() % 2;
            sub.uncodedZero = false;
            for (int& pulse : sub.pulses) {
                pulse = static_cast<int>(random.next() % 3) - 1;
            }
        }
        if (fiveToOne && frameNumber++ % 40 == 0) {
            frame.pcm = testsupport::PcmRun{0, std::vector<std::int16_t>(216, 1000), std::nullopt};
        }
    }
    return frames;
}

void WriteBytes(std::ofstream& file, const std::vector<std::uint8_t>& bytes) {
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void WriteSpeechStream(const fs::path& path, Kind kind, std::uint32_t totalSamples) {
    const bool fiveToOne = kind == Kind::MicroTalk5;
    testsupport::MicroTalkStreamHeader header;
    // 10:1 as a version-2 console stream, 5:1 as a version-3 one (the plain-sample revision).
    header.platform = fiveToOne ? 0x0A : 0x07;
    header.version = fiveToOne ? 3 : 2;
    header.codec2 = fiveToOne ? 0x16 : 0x04;
    header.sampleRate = kSpeechRate;
    header.total = totalSamples;
    const testsupport::RelpStream stream{{.reducedBandwidth = !fiveToOne}, fiveToOne};
    std::ofstream file(path, std::ios::binary);
    WriteBytes(file, testsupport::MicroTalkHeaderBlock(header));
    Random random;
    std::uint64_t frameNumber = 0;
    for (std::uint32_t done = 0; done < totalSamples; done += kSpeechBlockSamples) {
        const std::uint32_t count = std::min(kSpeechBlockSamples, totalSamples - done);
        const auto frames = SpeechFrames(random, (count + 431) / 432, fiveToOne, frameNumber);
        const bool first = done == 0;
        const testsupport::MicroTalkBlock block{
            count, {testsupport::RelpArea(frames, stream, first, first ? 1 : 0)}};
        WriteBytes(file, testsupport::MicroTalkDataBlock(header, block));
    }
    file.write(reinterpret_cast<const char*>(testsupport::kExtractedEnd.data()),
               testsupport::kExtractedEnd.size());
}

// Ten seconds of a real encoder's frames: Layer II at 192 kbit/s, Layer III at 128 kbit/s
// without bit reservoir (so that the frames can repeat), and the same Layer III frames as the
// granule frames of L3-custom.
std::vector<testsupport::Bytes> MpegItems(Kind kind) {
    using namespace testsupport;
    const std::vector<std::int16_t> signal = MpegTestSignal(10 * kRate, kChannels, 1);
    if (kind == Kind::Layer2) {
        return SplitMpegFrames(EncodeLayer2(signal, kChannels, kRate, 192));
    }
    std::vector<Bytes> frames = SplitMpegFrames(EncodeLayer3(signal, kChannels, kRate, 128, false));
    if (kind == Kind::Layer3) {
        return frames;
    }
    std::vector<Bytes> granules;
    for (const Bytes& frame : frames) {
        for (Bytes& granule : ToGranuleFrames(frame)) {
            granules.push_back(std::move(granule));
        }
    }
    return granules;
}

// Four MPEG frames a block, the encoded frames repeated as often as the length needs; the first
// block's count leaves out the start delay.
void WriteMpegStream(const fs::path& path, Kind kind, std::uint32_t totalSamples) {
    const std::vector<testsupport::Bytes> items = MpegItems(kind);
    const std::uint32_t itemSamples = kind == Kind::L3Custom ? 576 : 1152;
    const std::uint32_t perBlock = kind == Kind::L3Custom ? 8 : 4;
    const std::uint32_t delay = kind == Kind::Layer2 ? 481 : kind == Kind::L3Custom ? 1105 : 0;
    testsupport::MpegStreamRecipe recipe;
    recipe.codec = kind == Kind::Layer2   ? testsupport::kCodecMpegLayer2
                   : kind == Kind::Layer3 ? testsupport::kCodecMpegLayer3
                                          : testsupport::kCodecL3Custom;
    recipe.channels = kChannels;
    recipe.sampleRate = kRate;
    recipe.total = totalSamples;
    std::ofstream file(path, std::ios::binary);
    WriteBytes(file, testsupport::MpegHeaderBlock(recipe));
    std::size_t next = 0;
    for (std::uint64_t decoded = 0; decoded < std::uint64_t{totalSamples} + delay;) {
        testsupport::MpegBlock block;
        block.count = perBlock * itemSamples - (decoded == 0 ? delay : 0);
        block.areas.emplace_back();
        for (std::uint32_t i = 0; i < perBlock; ++i, next = (next + 1) % items.size()) {
            block.areas[0].insert(block.areas[0].end(), items[next].begin(), items[next].end());
        }
        decoded += perBlock * itemSamples;
        WriteBytes(file, testsupport::MpegDataBlock(recipe, block));
    }
    WriteBytes(file,
               {testsupport::kMpegExtractedEnd.begin(), testsupport::kMpegExtractedEnd.end()});
}

// The encoders run in a child process: their memory is not the decoder's.
void WriteMpegStreamApart(const fs::path& path, Kind kind, std::uint32_t totalSamples) {
    const pid_t child = fork();
    if (child == 0) {
        WriteMpegStream(path, kind, totalSamples);
        std::_Exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::printf("%s: the stream could not be written\n", nameOf(kind));
        std::exit(1);
    }
}

// Writes the stream to `path` one block at a time.
void writeStream(const fs::path& path, Kind kind, std::uint32_t totalSamples) {
    if (IsSpeech(kind)) {
        WriteSpeechStream(path, kind, totalSamples);
        return;
    }
    if (IsMpeg(kind)) {
        WriteMpegStreamApart(path, kind, totalSamples);
        return;
    }
    std::ofstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes;
    putText(bytes, "SCHl");
    Put32(bytes, 0);
    putText(bytes, "PT");
    bytes.insert(bytes.end(), {0x00, 0x00, 0xFD});  // desktop platform
    if (kind == Kind::StereoPacked) {
        bytes.insert(bytes.end(), {0x83, 0x01, 0x07});  // codec1: 4-bit ADPCM, version 0
    } else {
        bytes.insert(bytes.end(),
                     {0x80, 0x01, static_cast<std::uint8_t>(kind == Kind::R1 ? 1 : 2)});
    }
    bytes.insert(bytes.end(), {0x82, 0x01, kChannels, 0x84, 0x02, kRate >> 8, kRate & 0xFF, 0x85,
                               0x04, static_cast<std::uint8_t>(totalSamples >> 24),
                               static_cast<std::uint8_t>(totalSamples >> 16),
                               static_cast<std::uint8_t>(totalSamples >> 8),
                               static_cast<std::uint8_t>(totalSamples), 0xFF});
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    sx::StoreU32Le(&bytes[4], static_cast<std::uint32_t>(bytes.size()));
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));

    Random random;
    for (std::uint32_t done = 0; done < totalSamples; done += kBlockSamples) {
        const std::uint32_t count = std::min(kBlockSamples, totalSamples - done);
        const std::uint32_t frames = (count + kFrameSamples - 1) / kFrameSamples;
        bytes.clear();
        putText(bytes, "SCDl");
        Put32(bytes, 0);
        Put32(bytes, count);
        if (kind == Kind::StereoPacked) {
            bytes.insert(bytes.end(), 8, 0);  // stored history
            for (std::uint32_t f = 0; f < frames; ++f)
                putFrame(bytes, random, 29);
        } else {
            const std::uint32_t prefix = kind == Kind::R1 ? 4 : 0;
            const std::uint32_t area = prefix + frames * 15;
            Put32(bytes, 0);
            Put32(bytes, area);
            for (std::uint32_t ch = 0; ch < kChannels; ++ch) {
                bytes.insert(bytes.end(), prefix, 0);
                for (std::uint32_t f = 0; f < frames; ++f)
                    putFrame(bytes, random, 14);
            }
        }
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        sx::StoreU32Le(&bytes[4], static_cast<std::uint32_t>(bytes.size()));
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    file.write("SCEl\x08", 5);
}

// Counts the bytes and keeps none: the decode alone, without the disk.
class CountingSink : public sx::ByteSink {
  public:
    bool Write(std::span<const std::uint8_t> bytes) override {
        size_ += bytes.size();
        return true;
    }
    bool RewriteStart(std::span<const std::uint8_t>) override { return true; }
    std::uint64_t size() const { return size_; }

  private:
    std::uint64_t size_ = 0;
};

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

template <typename Decode>
double seconds(Decode decode) {
    const auto start = std::chrono::steady_clock::now();
    decode();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void measure(Kind kind, double minutes, const fs::path& dir) {
    const auto total = static_cast<std::uint32_t>(minutes * 60 * RateOf(kind));
    const fs::path stream = dir / ("kestrin_sx_benchmark_" + std::string(nameOf(kind)) + ".asf");
    const fs::path wav = dir / ("kestrin_sx_benchmark_" + std::string(nameOf(kind)) + ".wav");
    writeStream(stream, kind, total);
    const double audioSeconds = double(total) / RateOf(kind);

    CountingSink counter;
    sx::DecodeResult result;
    const double decodeOnly = seconds([&] {
        sx::FileSource source(stream);
        result = sx::DecodeStream(source, counter);
    });
    if (result.problem.status != sx::Status::Ok || result.frames != total) {
        std::printf("%s: decode failed: %s\n", nameOf(kind), sx::Describe(result.problem).c_str());
        std::exit(1);
    }
    const double toFile = seconds([&] {
        sx::FileSource source(stream);
        sx::OutputFile output(wav);
        result = sx::DecodeStream(source, output);
        output.Commit();
    });
    std::printf(
        "%-14s %5.1f min  stream %6.1f MB  decode %6.3f s = %7.0fx real time  "
        "to WAV file %6.3f s = %7.0fx  peak RSS %6.1f MB\n",
        nameOf(kind), minutes, double(fs::file_size(stream)) / 1e6, decodeOnly,
        audioSeconds / decodeOnly, toFile, audioSeconds / toFile, peakKilobytes() / 1024.0);
    fs::remove(stream);
    fs::remove(wav);
}

}  // namespace

int main(int argc, char** argv) {
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
    std::printf(
        "44.1 kHz stereo, blocks of %u samples; peak RSS is the process's high-water mark\n",
        kBlockSamples);
    for (Kind kind : {Kind::R1, Kind::R2, Kind::StereoPacked}) {
        measure(kind, 1.0, dir);  // shorter stream first: the peak must not rise with length
        measure(kind, minutes, dir);
    }
    std::printf("22.05 kHz mono speech, blocks of %u samples (three frames)\n",
                kSpeechBlockSamples);
    for (Kind kind : {Kind::MicroTalk10, Kind::MicroTalk5}) {
        measure(kind, 1.0, dir);
        measure(kind, minutes, dir);
    }
    std::printf("44.1 kHz stereo MPEG, four MPEG frames (4608 samples) per block\n");
    for (Kind kind : {Kind::Layer2, Kind::Layer3, Kind::L3Custom}) {
        measure(kind, 1.0, dir);
        measure(kind, minutes, dir);
    }
    return 0;
}
