// kestrin-batch-benchmark [--streams N] [--jobs N] [--rounds N] [--directory DIR]
//
// Measures the conversion of a whole container into a folder and prints the figures; it never
// passes or fails. Every file it writes goes to a scratch directory under DIR (default: the
// temporary directory) and is deleted at the end; kestrin-scan's private folder goes there too.
// A folder in memory (/dev/shm) keeps the disk's write-back out of the figures.
//
// It generates a container of 2000 streams (or N) of about 100 KB each, about 200 MB, in four
// codecs that the converter decodes (16-bit and 8-bit PCM, the 4-bit ADPCM, PS-ADPCM, all in
// stereo), then converts every stream with `kestrin-scan --wav`: with 2 converters at once (or
// --jobs N), and with one at a time, taking turns for 3 rounds (or --rounds N). It prints the
// best wall-clock time of each and their ratio (goal: at least 1.8 on 2 processors), the range
// and median of the rounds' own ratios (the times of a shared machine vary), the peak
// resident memory of kestrin-scan itself (goal: at most 64 MiB), read from its /proc status while
// it runs, so that its converters are not counted, and the peak of the converter run on one stream
// of each codec on its own. kestrin-scan and sx.exe are taken from the benchmark's own directory.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bench/ContainerWriter.h"
#include "bench/Figures.h"
#include "bench/Options.h"
#include "bench/Processes.h"
#include "platform/files/FileRoutines.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/sx/StreamBuilder.h"

namespace {

struct Options {
    int streams = 2000;
    int jobs = 2;
    int rounds = 3;
    std::string directory;
};

struct Kind {
    const char* name;
    testsupport::StreamRecipe recipe;
};

// Four codecs, each stream of them about 100 KB.
std::vector<Kind> Kinds() {
    const auto recipe = [](testsupport::StreamKind kind, std::uint32_t blocks,
                           std::uint32_t count) {
        testsupport::StreamRecipe made;
        made.kind = kind;
        made.channels = 2;
        made.sampleRate = 22050;
        made.blockCounts = std::vector<std::uint32_t>(blocks, count);
        return made;
    };
    return {
        {"PCM 16-bit", recipe(testsupport::StreamKind::Pcm16Interleaved, 25, 1000)},
        {"PCM 8-bit", recipe(testsupport::StreamKind::Pcm8Interleaved, 50, 1000)},
        {"4-bit ADPCM", recipe(testsupport::StreamKind::AdpcmR2, 100, 980)},
        {"PS-ADPCM", recipe(testsupport::StreamKind::PsAdpcmTable, 100, 896)},
    };
}

std::string LoadAverage() {
    std::ifstream load("/proc/loadavg");
    std::string one;
    std::string five;
    load >> one >> five;
    return one + " (1 min), " + five + " (5 min)";
}

// The programs it runs, from the benchmark's own directory, and where it works.
struct Setting {
    std::string scan;
    std::string converter;
    const testsupport::ScratchDirectory& work;
};

// The streams of the four codecs, and the converter's peak memory on each of them alone: the
// largest of those peaks.
struct Streams {
    std::vector<std::string> bytes;
    double converterPeakMiB = 0;
};

Streams MakeStreams(const Setting& setting) {
    Streams streams;
    std::printf("Streams:");
    for (const Kind& kind : Kinds()) {
        const std::vector<std::uint8_t> bytes = testsupport::EncodeStream(kind.recipe).bytes;
        streams.bytes.emplace_back(bytes.begin(), bytes.end());
        const std::string input = setting.work.Write("one.asf", streams.bytes.back());
        const bench::ProgramRun alone =
            bench::Program({setting.converter, "-wave", input, "-=" + setting.work / "one.wav"})
                .ErrorsTo(setting.work / "one.err")
                .WatchingPeakMemory()
                .Run();
        streams.converterPeakMiB = std::max(streams.converterPeakMiB, alone.treePeakMiB);
        std::printf(" %s %zu bytes;", kind.name, bytes.size());
    }
    std::printf("\n");
    return streams;
}

// Writes the container: the streams in turn, each after a short gap of filler. Gives its size.
std::int64_t WriteContainer(const std::string& path, const std::vector<std::string>& streams,
                            int count) {
    bench::ContainerWriter out(path);
    const std::string gap(64, 'x');
    for (int i = 0; i < count; ++i) {
        out.Append(gap);
        out.Append(streams[static_cast<std::size_t>(i) % streams.size()]);
    }
    out.Close();
    return out.Appended();
}

// The last line of kestrin-scan's report that begins with its summary.
std::string SummaryLine(const std::string& errorPath) {
    std::string summary;
    for (const std::string& line : testsupport::Lines(testsupport::ReadFile(errorPath))) {
        if (line.rfind("kestrin-scan: converted", 0) == 0) {
            summary = line;
        }
    }
    return summary;
}

bench::ProgramRun ConvertAll(const Setting& setting, const std::string& container, int jobs,
                             const std::string& errorPath) {
    const std::string folder = setting.work / "out";
    std::filesystem::remove_all(folder);
    const bench::ProgramRun run =
        bench::Program({setting.scan, "--wav", folder, "-j", std::to_string(jobs), container})
            .ErrorsTo(errorPath)
            .WatchingPeakMemory()
            .Run();
    std::printf(
        "  -j %d: %.2f s, exit status %d; kestrin-scan's peak memory %.1f MiB "
        "(with its converters %.1f MiB)\n    %s\n",
        jobs, run.wallSeconds, run.exitCode, run.selfPeakMiB, run.treePeakMiB,
        SummaryLine(errorPath).c_str());
    std::fflush(stdout);
    std::filesystem::remove_all(folder);
    return run;
}

// The best run of each kind over the rounds, and each round's own ratio of the two.
struct Rounds {
    bench::ProgramRun parallel;
    bench::ProgramRun serial;
    std::vector<double> ratios;
};

// Converts the whole container with options.jobs converters and with one, in turns.
Rounds ConvertInTurns(const Options& options, const Setting& setting,
                      const std::string& container) {
    // kestrin-scan makes the batch's private folder there too.
    ::setenv("TMPDIR", setting.work.Path().c_str(), 1);
    Rounds rounds;
    for (int round = 0; round < options.rounds; ++round) {
        const bench::ProgramRun parallel =
            ConvertAll(setting, container, options.jobs, setting.work / "parallel.err");
        const bench::ProgramRun serial =
            ConvertAll(setting, container, 1, setting.work / "serial.err");
        rounds.ratios.push_back(serial.wallSeconds / parallel.wallSeconds);
        if (round == 0 || parallel.wallSeconds < rounds.parallel.wallSeconds) {
            rounds.parallel = parallel;
        }
        if (round == 0 || serial.wallSeconds < rounds.serial.wallSeconds) {
            rounds.serial = serial;
        }
    }
    return rounds;
}

void PrintSummary(const Options& options, const Rounds& rounds, double converterPeakMiB) {
    const bench::Spread ratios = bench::SpreadOf(rounds.ratios);
    std::printf(
        "Best of %d rounds: -j %d %.2f s, -j 1 %.2f s; the ratio of each round from "
        "%.2f to %.2f, median %.2f\n",
        options.rounds, options.jobs, rounds.parallel.wallSeconds, rounds.serial.wallSeconds,
        ratios.lowest, ratios.highest, ratios.median);
    std::printf(
        "Ratio of the best times, one at a time against %d at once: %.2f (goal >= 1.8 on 2 "
        "processors; this machine has %u)\n",
        options.jobs, rounds.serial.wallSeconds / rounds.parallel.wallSeconds,
        std::thread::hardware_concurrency());
    std::printf(
        "Peak memory of kestrin-scan, its converters not counted: %.1f MiB with -j %d, "
        "%.1f MiB with -j 1 (goal <= 64 MiB)\n",
        rounds.parallel.selfPeakMiB, options.jobs, rounds.serial.selfPeakMiB);
    std::printf(
        "Peak memory of the converter on one stream: %.1f MiB (the largest of the four "
        "codecs)\n",
        converterPeakMiB);
}

int Run(const Options& options) {
    const std::string programs = platform::ProgramDirectory();
    const testsupport::ScratchDirectory work =
        options.directory.empty() ? testsupport::ScratchDirectory()
                                  : testsupport::ScratchDirectory(options.directory);
    const Setting setting{programs + "kestrin-scan", programs + "sx.exe", work};

    const Streams streams = MakeStreams(setting);
    const std::string container = work / "batch.big";
    const std::int64_t size = WriteContainer(container, streams.bytes, options.streams);
    std::printf("Container: %d streams, %.1f MB\n", options.streams, size / 1e6);
    std::printf("Load average before: %s\n", LoadAverage().c_str());
    std::fflush(stdout);

    const Rounds rounds = ConvertInTurns(options, setting, container);
    PrintSummary(options, rounds, streams.converterPeakMiB);
    std::printf("Load average after: %s\n", LoadAverage().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    bench::Options line("kestrin-batch-benchmark");
    line.Count("--streams", options.streams);
    line.Count("--jobs", options.jobs);
    line.Count("--rounds", options.rounds);
    line.Directory("--directory", options.directory);
    if (!line.Parse(argc, argv)) {
        return line.Usage();
    }
    try {
        return Run(options);
    } catch (const std::exception& error) {
        std::cerr << "kestrin-batch-benchmark: " << error.what() << '\n';
        return 1;
    }
}
