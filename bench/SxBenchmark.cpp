// Converter benchmark: decodes a long stream of every codec the converter decodes and prints the
// time, the multiple of real time and the peak memory of the decode. The music codecs are
// measured on 44.1 kHz stereo made by the tests' encoders (a few seconds of blocks of 2000
// samples, or of four MPEG frames, repeated to the length asked for); the speech codec on
// 22.05 kHz mono of random frames of its test encoder, in blocks of three frames as in real
// streams. Each stream is written to a file block by block, by a child process so that the
// encoders' memory is not the decoder's, and decoded from that file, so that neither side holds
// the whole stream; a
// 1-minute run before each long one shows whether the peak grows with the stream's length. The
// decode alone is timed as the best of three runs; decoding into a WAV file once.
//
// The output formats and loops are measured apart (MeasureExports, at the end): FLAC against
// WAV, and a looped export against the one-pass conversion of the same output length.
//
// Run: build/bin/kestrin-sx-benchmark [minutes, default 10] [directory for the files, default
// the system's temporary directory] [a part of the codec names to run, default all; "export"
// for the output formats and loops alone]
//
// The whole-program mode measures sx.exe itself, as a user runs it: one stream of about 180 s
// per codec, converted into a WAV file several times by the built program, with the processor
// time (user + system) of the whole process, its median, the multiple of real time against the
// goal and the peak resident memory of the process:
//   build/bin/kestrin-sx-benchmark --program [--runs N, default 7] [--seconds S, default 180]
//       [--channels 1|2] [--directory DIR] [--only NAME] [--sx PATH] [--against PATH] [--keep]
// --sx measures another build of the converter; --against runs a second build in turns with
// the first and prints both (an older build against this one); --keep leaves each codec's
// stream in the directory, named after the codec, for a profiler.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "bench/Options.h"
#include "sx/ByteOrder.h"
#include "sx/ByteSource.h"
#include "sx/codecs/Decoder.h"
#include "sx/program/InputFile.h"
#include "sx/program/OutputFile.h"
#include "sx/program/SpillFile.h"
#include "tests/support/sx/MicroTalkTestEncoder.h"
#include "tests/support/sx/MpegStreamBuilder.h"
#include "tests/support/sx/MpegTestEncoders.h"
#include "tests/support/sx/StreamBuilder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::StreamKind;

constexpr std::uint32_t kRate = 44100;
constexpr int kChannels = 2;
constexpr std::uint32_t kBlockSamples = 2000;  // not a multiple of any codec's frame
constexpr std::size_t kBlocksEncoded = 60;     // about 2.7 seconds, repeated
constexpr int kRuns = 3;

// The speech codec's streams: 22.05 kHz mono in blocks of three 432-sample frames.
constexpr std::uint32_t kSpeechRate = 22050;
constexpr std::uint32_t kSpeechBlockSamples = 1296;

struct Random {
    std::uint32_t state = 2463534242u;
    std::uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

void Write(std::ofstream& file, const std::uint8_t* bytes, std::size_t size) {
    file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

// Writes a stream of `total` samples per channel to `path`: the encoded stream's header block
// (which states `total`, and the loop when there is one), then its data blocks over and over,
// then the end block.
void WriteStream(const fs::path& path, StreamKind kind, std::uint32_t total,
                 int channels = kChannels, std::optional<sx::LoopPoints> loop = std::nullopt) {
    testsupport::StreamRecipe recipe;
    recipe.kind = kind;
    recipe.channels = channels;
    recipe.blockCounts.assign(kBlocksEncoded, kBlockSamples);
    recipe.sampleRate = kRate;
    recipe.totalOverride = total;
    if (loop) {
        recipe.loopStart = static_cast<std::uint32_t>(loop->start);
        recipe.loopEnd = static_cast<std::uint32_t>(loop->end - 1);
    }
    const std::vector<std::uint8_t> stream = testsupport::EncodeStream(recipe).bytes;

    // Block by block, by the little-endian sizes the encoder writes.
    std::vector<std::pair<std::size_t, std::size_t>> dataBlocks;
    std::size_t headerSize = 0;
    for (std::size_t at = 0; at + 8 <= stream.size();) {
        const std::uint32_t id = sx::LoadU32Be(&stream[at]);
        const std::uint32_t size = sx::LoadU32Le(&stream[at + 4]);
        if (at == 0) {
            headerSize = size;
        } else if (id == sx::FourCc("SCDl")) {
            dataBlocks.emplace_back(at, size);
        }
        at += size;
    }
    // Each data block adds as many samples as the encoded stream's blocks, on average.
    const std::uint64_t perPass = std::uint64_t{kBlocksEncoded} * kBlockSamples;
    std::ofstream file(path, std::ios::binary);
    Write(file, stream.data(), headerSize);
    for (std::uint64_t done = 0; done < total; done += perPass) {
        for (const auto& [at, size] : dataBlocks) {
            Write(file, &stream[at], size);
        }
    }
    file.write("SCEl\x08", 5);
}

// Random RELP frames of the test encoder, with all twelve reflection coefficients random (the
// first anywhere in the RELP range, the next three at most 0.75 and the last eight at most 0.41
// in size), so that the synthesis filter is of full order as in real speech. The 10:1 stream codes
// half the excitation and interpolates the rest; the 5:1 stream is the revision with plain-sample
// frames, and every 40th frame carries 216 plain samples.
std::vector<testsupport::RelpFrame> SpeechFrames(Random& random, std::size_t count, bool fiveToOne,
                                                 std::uint64_t& frameNumber) {
    std::vector<testsupport::RelpFrame> frames(count);
    for (testsupport::RelpFrame& frame : frames) {
        frame.firstIndex = 24 + random.Next() % 40;  // at or above the threshold: RELP
        for (std::size_t i = 0; i < frame.otherIndexFields.size(); ++i) {
            frame.otherIndexFields[i] = i < 3 ? 16 + random.Next() % 32 : 8 + random.Next() % 16;
        }
        for (testsupport::RelpSubframe& sub : frame.subframes) {
            sub.lag = random.Next() % 200;
            sub.pitch = random.Next() % 16;
            sub.gainIndex = random.Next() % 40;
            sub.alignment = random.Next() % 2;
            sub.uncodedZero = false;
            for (int& pulse : sub.pulses) {
                pulse = static_cast<int>(random.Next() % 3) - 1;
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

// Writes a speech stream of `totalSamples` samples, block by block, from random frames.
void WriteSpeechStream(const fs::path& path, bool fiveToOne, std::uint32_t totalSamples) {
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
enum class MpegKind { Layer2, Layer3, L3Custom };

std::vector<testsupport::Bytes> MpegItems(MpegKind kind) {
    using namespace testsupport;
    const std::vector<std::int16_t> signal = MpegTestSignal(10 * kRate, kChannels, 1);
    if (kind == MpegKind::Layer2) {
        return SplitMpegFrames(EncodeLayer2(signal, kChannels, kRate, 192));
    }
    std::vector<Bytes> frames = SplitMpegFrames(EncodeLayer3(signal, kChannels, kRate, 128, false));
    if (kind == MpegKind::Layer3) {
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
void WriteMpegStream(const fs::path& path, MpegKind kind, std::uint32_t totalSamples) {
    const std::vector<testsupport::Bytes> items = MpegItems(kind);
    const std::uint32_t itemSamples = kind == MpegKind::L3Custom ? 576 : 1152;
    const std::uint32_t perBlock = kind == MpegKind::L3Custom ? 8 : 4;
    const std::uint32_t delay = kind == MpegKind::Layer2     ? 481
                                : kind == MpegKind::L3Custom ? 1105
                                                             : 0;
    testsupport::MpegStreamRecipe recipe;
    recipe.codec = kind == MpegKind::Layer2   ? testsupport::kCodecMpegLayer2
                   : kind == MpegKind::Layer3 ? testsupport::kCodecMpegLayer3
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

struct Codec {
    const char* name;
    std::uint32_t rate;
    int channels;
    // Writes a stream of `total` samples per channel to the file.
    std::function<void(const fs::path&, std::uint32_t total)> write;
};

Codec Encoded(const char* name, StreamKind kind) {
    return Codec{name, kRate, kChannels, [kind](const fs::path& path, std::uint32_t total) {
                     WriteStream(path, kind, total);
                 }};
}

Codec Mpeg(const char* name, MpegKind kind) {
    return Codec{name, kRate, kChannels, [kind](const fs::path& path, std::uint32_t total) {
                     WriteMpegStream(path, kind, total);
                 }};
}

Codec Speech(const char* name, bool fiveToOne) {
    return Codec{name, kSpeechRate, 1, [fiveToOne](const fs::path& path, std::uint32_t total) {
                     WriteSpeechStream(path, fiveToOne, total);
                 }};
}

const std::vector<Codec> kCodecs{
    Encoded("PCM 16-bit interleaved", StreamKind::Pcm16Interleaved),
    Encoded("PCM 8-bit interleaved", StreamKind::Pcm8Interleaved),
    Encoded("PCM 16-bit planar", StreamKind::Pcm16LePlanarTable),
    Encoded("PCM 8-bit planar", StreamKind::Pcm8PlanarOldest),
    Encoded("4-bit ADPCM stereo-packed", StreamKind::StereoPacked),
    Encoded("4-bit ADPCM version 0", StreamKind::AdpcmOldest),
    Encoded("4-bit ADPCM R1", StreamKind::AdpcmR1),
    Encoded("4-bit ADPCM R2", StreamKind::AdpcmR2),
    Encoded("DVI/IMA ADPCM", StreamKind::Ima),
    Encoded("PS-ADPCM", StreamKind::PsAdpcmTable),
    Encoded("DSP-ADPCM", StreamKind::DspAdpcmBigEndian),
    Encoded("VADPCM", StreamKind::Vadpcm),
    Encoded("IMA (fixed frames)", StreamKind::FixedIma),
    // 10:1 as a version-2 stream with half the excitation coded, 5:1 as the revision with
    // plain-sample frames.
    Speech("MicroTalk 10:1", false),
    Speech("MicroTalk 5:1", true),
    // Four MPEG frames (4608 samples) a block: a real encoder's frames, Layer III without the
    // bit reservoir so that they can repeat, and the same frames as the granules of L3-custom.
    Mpeg("MPEG Layer II", MpegKind::Layer2),
    Mpeg("MPEG Layer III", MpegKind::Layer3),
    Mpeg("L3-custom", MpegKind::L3Custom),
};

// Writes the codec's stream in a child process: the encoders' memory is not the decoder's.
void WriteApart(const Codec& codec, const fs::path& path, std::uint32_t total) {
    const pid_t child = fork();
    if (child == 0) {
        codec.write(path, total);
        std::_Exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::printf("%s: the stream could not be written\n", codec.name);
        std::exit(1);
    }
}

// Counts the bytes and keeps none: the decode alone, without the disk.
class CountingSink : public sx::ByteSink {
  public:
    bool Write(std::span<const std::uint8_t>) override { return true; }
    bool RewriteStart(std::span<const std::uint8_t>) override { return true; }
};

// The resident-memory high-water mark, reset before each decode so that it shows the decode's
// own peak (the program's baseline included).
void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return 0;
}

template <typename Decode>
double Seconds(Decode decode) {
    const auto start = std::chrono::steady_clock::now();
    decode();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Measure(const Codec& codec, double minutes, const fs::path& dir) {
    const auto total = static_cast<std::uint32_t>(minutes * 60 * codec.rate);
    const fs::path stream = dir / "kestrin_sx_benchmark.asf";
    const fs::path wav = dir / "kestrin_sx_benchmark.wav";
    WriteApart(codec, stream, total);
    const double audioSeconds = double(total) / codec.rate;

    CountingSink counter;
    sx::DecodeResult result;
    // The best of a few runs: the machine is shared, and a run can only be slowed down.
    double decodeOnly = 1e9;
    double peak = 0;
    for (int run = 0; run < kRuns; ++run) {
        ResetPeakMemory();
        decodeOnly = std::min(decodeOnly, Seconds([&] {
                                  sx::FileSource source(stream);
                                  result = sx::DecodeStream(source, counter);
                              }));
        peak = std::max(peak, PeakMegabytes());
    }
    if (result.problem.status != sx::Status::Ok || result.frames != total) {
        std::printf("%s: decode failed: %s\n", codec.name, sx::Describe(result.problem).c_str());
        std::exit(1);
    }
    const double toFile = Seconds([&] {
        sx::FileSource source(stream);
        sx::OutputFile output(wav);
        result = sx::DecodeStream(source, output);
        output.Commit();
    });
    std::printf(
        "%-26s %d ch %5u Hz %5.1f min  stream %6.1f MB  decode %6.3f s = %6.0fx real time  "
        "to WAV file %6.3f s = %6.0fx  peak RSS %5.1f MB\n",
        codec.name, codec.channels, codec.rate, minutes, double(fs::file_size(stream)) / 1e6,
        decodeOnly, audioSeconds / decodeOnly, toFile, audioSeconds / toFile, peak);
    fs::remove(stream);
    fs::remove(wav);
}

// ---- Output formats and loops -------------------------------------------------------------
//
// FLAC against WAV, time and size: the 5-minute stereo stream of the format's main codec (4-bit
// ADPCM R2, 44.1 kHz) at levels 0, 5 and 8, and a 1-minute stream of each codec family at level
// 5. Each output goes to a file through the converter's own output path; the time is the best
// of three, and the processor time of this one thread is printed beside it (libFLAC encodes on
// one core). Goal: FLAC level 5 at 300x real time or more.
//
// A looped export, 2 loops and a 10 s fade, of the 5-minute stream whose loop runs from 0:30 to
// its end (30 + 2 x 270 + 10 = 580 s out), against the one-pass conversion of a 580-second
// stream of the same codec. Goal: at most 1.5 times the one-pass time. The same with a loop
// body longer than memory keeps (12 minutes at 44.1 kHz stereo, 127 MB), which goes through a
// temporary file: its peak memory must stay near the short loop's.

struct ExportTiming {
    double seconds = 1e9;     // the best of the runs
    double cpuSeconds = 0;    // of that run
    std::uint64_t bytes = 0;  // of the output file
    double peakMegabytes = 0;
};

double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

ExportTiming TimeExport(const fs::path& stream, const fs::path& out, sx::OutputOptions options,
                        int runs) {
    ExportTiming timing;
    std::string spillError;
    options.spill = [&]() -> std::unique_ptr<sx::FrameStore> {
        auto spill = std::make_unique<sx::SpillFile>(out.parent_path(), spillError);
        return spill->IsOpen() ? std::move(spill) : nullptr;
    };
    for (int run = 0; run < runs; ++run) {
        ResetPeakMemory();
        const double cpuBefore = ProcessorSeconds();
        sx::DecodeResult result;
        const double seconds = Seconds([&] {
            sx::FileSource source(stream);
            sx::OutputFile output(out);
            result = sx::DecodeStream(source, output, options);
            output.Commit();
        });
        const double cpu = ProcessorSeconds() - cpuBefore;
        if (result.problem.status != sx::Status::Ok) {
            std::printf("export failed: %s %s\n", sx::Describe(result.problem).c_str(),
                        spillError.c_str());
            std::exit(1);
        }
        timing.peakMegabytes = std::max(timing.peakMegabytes, PeakMegabytes());
        if (seconds < timing.seconds) {
            timing.seconds = seconds;
            timing.cpuSeconds = cpu;
        }
        timing.bytes = fs::file_size(out);
    }
    fs::remove(out);
    return timing;
}

sx::OutputOptions FlacAt(unsigned level) {
    sx::OutputOptions options;
    options.format = sx::OutputFormat::Flac;
    options.flacLevel = level;
    return options;
}

void PrintExport(const char* what, const ExportTiming& timing, double audioSeconds) {
    std::printf(
        "  %-34s %6.3f s = %6.0fx real time (processor %6.3f s)  %7.1f MB  peak RSS %5.1f MB\n",
        what, timing.seconds, audioSeconds / timing.seconds, timing.cpuSeconds,
        double(timing.bytes) / 1e6, timing.peakMegabytes);
}

const Codec& CodecNamed(const std::string& name) {
    for (const Codec& codec : kCodecs) {
        if (name == codec.name) {
            return codec;
        }
    }
    std::printf("no codec %s\n", name.c_str());
    std::exit(1);
}

void MeasureFlac(const fs::path& dir) {
    const fs::path stream = dir / "kestrin_sx_benchmark_export.asf";
    const fs::path out = dir / "kestrin_sx_benchmark_export.out";
    std::printf("FLAC against WAV, to a file, best of %d\n", kRuns);
    {
        const Codec& codec = CodecNamed("4-bit ADPCM R2");
        const auto total = static_cast<std::uint32_t>(5 * 60 * codec.rate);
        WriteApart(codec, stream, total);
        std::printf(" %s, %d ch %u Hz, 5 min:\n", codec.name, codec.channels, codec.rate);
        PrintExport("WAV", TimeExport(stream, out, {}, kRuns), 300);
        for (const unsigned level : {0u, 5u, 8u}) {
            const std::string what = "FLAC level " + std::to_string(level);
            PrintExport(what.c_str(), TimeExport(stream, out, FlacAt(level), kRuns), 300);
        }
    }
    for (const char* name : {"PCM 16-bit interleaved", "4-bit ADPCM stereo-packed", "DVI/IMA ADPCM",
                             "PS-ADPCM", "MPEG Layer II", "MicroTalk 10:1"}) {
        const Codec& codec = CodecNamed(name);
        WriteApart(codec, stream, 60 * codec.rate);
        std::printf(" %s, %d ch %u Hz, 1 min:\n", codec.name, codec.channels, codec.rate);
        PrintExport("WAV", TimeExport(stream, out, {}, kRuns), 60);
        PrintExport("FLAC level 5", TimeExport(stream, out, FlacAt(5), kRuns), 60);
    }
    fs::remove(stream);
}

void MeasureLoops(const fs::path& dir) {
    const fs::path stream = dir / "kestrin_sx_benchmark_export.asf";
    const fs::path out = dir / "kestrin_sx_benchmark_export.out";
    sx::OutputOptions looped;
    looped.loop.mode = sx::LoopMode::Repeat;  // 2 loops, 10 s of fade
    std::printf(
        "Looped export (2 loops + 10 s fade) against one pass of the same length, WAV "
        "file, best of %d\n",
        kRuns);
    struct Case {
        const char* name;
        std::uint32_t minutes;
        std::uint32_t loopStartSeconds;
    };
    for (const Case& c : {Case{"5-minute stream, loop 0:30 to 5:00", 5, 30},
                          Case{"12-minute stream, loop 0:00 to 12:00 (file)", 12, 0}}) {
        const std::uint32_t total = c.minutes * 60 * kRate;
        const sx::LoopPoints loop{std::uint64_t{c.loopStartSeconds} * kRate, total};
        const sx::LoopPlan plan = sx::PlanLoop(looped.loop, loop, kRate);
        const double outSeconds = double(plan.total) / kRate;
        if (fork() == 0) {
            WriteStream(stream, StreamKind::AdpcmR2, total, kChannels, loop);
            std::_Exit(0);
        }
        wait(nullptr);
        std::printf(" %s, %.0f s out:\n", c.name, outSeconds);
        const ExportTiming loopTiming = TimeExport(stream, out, looped, kRuns);
        PrintExport("looped", loopTiming, outSeconds);
        if (fork() == 0) {
            WriteStream(stream, StreamKind::AdpcmR2, static_cast<std::uint32_t>(plan.total));
            std::_Exit(0);
        }
        wait(nullptr);
        const ExportTiming once = TimeExport(stream, out, {}, kRuns);
        PrintExport("one pass of the same length", once, outSeconds);
        std::printf("  ratio %.2f (goal <= 1.5)\n", loopTiming.seconds / once.seconds);
    }
    fs::remove(stream);
}

void MeasureExports(const fs::path& dir) {
    MeasureFlac(dir);
    MeasureLoops(dir);
}

// --- The whole program: sx.exe's processor time and memory per codec ---

// The streams of the whole-program measure, one of about 180 s per codec, with the multiple of
// real time its conversion should reach on the 2-core development machine (processor time of
// the whole process). The codecs whose streams may hold any number of channels are measured on
// 44.1 kHz mono unless --channels says otherwise; stereo-packed ADPCM and the MPEG codecs on
// 44.1 kHz stereo; the speech codec on 22.05 kHz mono, as its streams are. The codecs without a
// goal of their own were at 2000 to 4000 times real time before the converter was made faster
// and should stay there or above.
struct ProgramStream {
    Codec codec;
    double goal;
};

constexpr double kOtherCodecsGoal = 2000;

std::vector<ProgramStream> ProgramStreams(int channels) {
    const auto encoded = [channels](const char* name, StreamKind kind, double goal) {
        return ProgramStream{Codec{name, kRate, channels,
                                   [kind, channels](const fs::path& path, std::uint32_t total) {
                                       WriteStream(path, kind, total, channels);
                                   }},
                             goal};
    };
    return {
        encoded("PCM 16-bit interleaved", StreamKind::Pcm16Interleaved, kOtherCodecsGoal),
        encoded("PCM 8-bit interleaved", StreamKind::Pcm8Interleaved, kOtherCodecsGoal),
        encoded("PCM 16-bit planar", StreamKind::Pcm16LePlanarTable, kOtherCodecsGoal),
        encoded("PCM 8-bit planar", StreamKind::Pcm8PlanarOldest, kOtherCodecsGoal),
        {Encoded("4-bit ADPCM stereo-packed", StreamKind::StereoPacked), kOtherCodecsGoal},
        encoded("4-bit ADPCM version 0", StreamKind::AdpcmOldest, kOtherCodecsGoal),
        encoded("4-bit ADPCM R1", StreamKind::AdpcmR1, kOtherCodecsGoal),
        encoded("4-bit ADPCM R2", StreamKind::AdpcmR2, kOtherCodecsGoal),
        encoded("DVI/IMA ADPCM", StreamKind::Ima, kOtherCodecsGoal),
        encoded("IMA (fixed frames)", StreamKind::FixedIma, kOtherCodecsGoal),
        encoded("PS-ADPCM", StreamKind::PsAdpcmTable, 5000),
        encoded("DSP-ADPCM", StreamKind::DspAdpcmBigEndian, 6000),
        encoded("VADPCM", StreamKind::Vadpcm, 4000),
        {Mpeg("MPEG Layer II", MpegKind::Layer2), 1700},
        {Mpeg("MPEG Layer III", MpegKind::Layer3), 1100},
        {Mpeg("L3-custom", MpegKind::L3Custom), 650},
        {Speech("MicroTalk 10:1", false), 2000},
        {Speech("MicroTalk 5:1", true), 1600},
    };
}

struct ProgramRun {
    bool converted = false;
    double processorSeconds = 0;  // user + system
    double peakMegabytes = 0;     // the largest resident set
};

// Runs `sx -wave input -=output` and waits for it; the child's own usage comes from wait4.
ProgramRun RunConverter(const fs::path& sx, const fs::path& input, const fs::path& output) {
    const std::string target = "-=" + output.string();
    const pid_t child = fork();
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            ::dup2(devNull, STDOUT_FILENO);
        }
        ::execl(sx.c_str(), sx.c_str(), "-wave", input.c_str(), target.c_str(), nullptr);
        std::_Exit(127);
    }
    ProgramRun run;
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) {
        return run;
    }
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    run.converted = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.processorSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.peakMegabytes = double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double LoadAverage() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

struct ProgramOptions {
    int runs = 7;
    double seconds = 180;
    int channels = 1;
    fs::path directory = fs::temp_directory_path();
    std::string only;
    fs::path sx = KESTRIN_SX_PATH;
    fs::path against;  // another build, run in turns with this one
    bool keep = false;
};

// "MPEG Layer II" -> "kestrin_sx_MPEG_Layer_II.asf"
std::string KeptStreamName(const std::string& codec) {
    std::string name = "kestrin_sx_";
    for (const char c : codec) {
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name + ".asf";
}

// The runs of one converter build on one stream.
struct ProgramFigures {
    std::vector<double> times;
    double peak = 0;

    void Add(const ProgramRun& run) {
        times.push_back(run.processorSeconds);
        peak = std::max(peak, run.peakMegabytes);
    }
};

// Each codec's stream is written once, then converted `runs` times by each build, in turns when
// there are two, so that both see the same load; the output is deleted after each run (outside
// the measured process), so that no run pays for freeing an older file.
void MeasureProgram(const ProgramStream& measured, const ProgramOptions& options) {
    const Codec& codec = measured.codec;
    const auto total = static_cast<std::uint32_t>(options.seconds * codec.rate);
    const double audioSeconds = double(total) / codec.rate;
    const fs::path stream = options.directory / (options.keep ? KeptStreamName(codec.name)
                                                              : "kestrin_sx_program_benchmark.asf");
    const fs::path wav = options.directory / "kestrin_sx_program_benchmark.wav";
    WriteApart(codec, stream, total);
    ProgramFigures figures;
    ProgramFigures other;
    const auto runOnce = [&](const fs::path& sx, ProgramFigures& into) {
        const ProgramRun run = RunConverter(sx, stream, wav);
        if (!run.converted) {
            std::printf("%s: %s failed\n", codec.name, sx.c_str());
            std::exit(1);
        }
        into.Add(run);
        fs::remove(wav);
    };
    for (int run = 0; run < options.runs; ++run) {
        if (!options.against.empty()) {
            runOnce(options.against, other);
        }
        runOnce(options.sx, figures);
    }
    const double median = Median(figures.times);
    const double realTime = audioSeconds / median;
    std::printf(
        "%-26s %d ch %5u Hz %5.1f s  processor %6.3f s (%6.3f to %6.3f) = %5.0fx real "
        "time, goal %4.0fx %-3s  peak %3.1f MB",
        codec.name, codec.channels, codec.rate, audioSeconds, median,
        *std::min_element(figures.times.begin(), figures.times.end()),
        *std::max_element(figures.times.begin(), figures.times.end()), realTime, measured.goal,
        realTime >= measured.goal ? "met" : "NOT", figures.peak);
    if (!options.against.empty()) {
        const double otherMedian = Median(other.times);
        std::printf("  | other %6.3f s = %5.0fx, peak %3.1f MB", otherMedian,
                    audioSeconds / otherMedian, other.peak);
    }
    std::printf("  load %.2f\n", LoadAverage());
    if (!options.keep) {
        fs::remove(stream);
    }
}

// argv[0] is "--program", so that the options follow as in a program of their own.
int RunProgramBenchmark(int argc, char** argv) {
    ProgramOptions options;
    std::string directory = options.directory;
    std::string sx = options.sx;
    std::string against;
    bench::Options line("kestrin-sx-benchmark --program");
    line.Count("--runs", options.runs);
    line.Number("--seconds", "S", options.seconds);
    line.Count("--channels", options.channels);
    line.Directory("--directory", directory);
    line.Text("--only", "CODEC", options.only);
    line.Text("--sx", "PATH", sx);
    line.Text("--against", "PATH", against);
    line.Flag("--keep", options.keep);
    if (!line.Parse(argc, argv)) {
        return line.Usage();
    }
    options.channels = std::min(options.channels, 2);
    options.directory = directory;
    options.sx = sx;
    options.against = against;
    std::printf("%s, median of %d runs of the whole process (user + system time), output in %s",
                options.sx.c_str(), options.runs, options.directory.c_str());
    if (!options.against.empty()) {
        std::printf("; in turns with %s (\"other\")", options.against.c_str());
    }
    std::printf("\n");
    for (const ProgramStream& measured : ProgramStreams(options.channels)) {
        if (std::string(measured.codec.name).find(options.only) != std::string::npos) {
            MeasureProgram(measured, options);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--program") {
        return RunProgramBenchmark(argc - 1, argv + 1);
    }
    double minutes = 10.0;
    std::string dir = fs::temp_directory_path().string();
    std::string only;
    bench::Options line("kestrin-sx-benchmark");
    line.PositionalNumber("MINUTES", minutes);
    line.PositionalText("DIR", dir);
    line.PositionalText("CODEC", only);
    if (!line.Parse(argc, argv)) {
        return line.Usage();
    }
    std::printf("Peak RSS is the decode's high-water mark\n");
    for (const Codec& codec : kCodecs) {
        if (std::string(codec.name).find(only) == std::string::npos) {
            continue;
        }
        Measure(codec, 1.0, dir);  // shorter stream first: the peak must not rise with length
        Measure(codec, minutes, dir);
    }
    if (only.empty() || only == "export") {
        MeasureExports(dir);
    }
    return 0;
}
