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

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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

#include "bench/Processes.h"
#include "platform/files/FileRoutines.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/sx/StreamBuilder.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// How often the running kestrin-scan's peak memory is read. Its peak is a high-water mark
// that the system keeps, so a reading only needs to come after the peak, not at it.
constexpr std::chrono::milliseconds kMemoryPoll{10};
constexpr double kKibPerMib = 1024.0;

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

// Writes the container: the streams in turn, each after a short gap of filler.
std::int64_t WriteContainer(const std::string& path, const std::vector<std::string>& streams,
                            int count) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string gap(64, 'x');
    std::int64_t size = 0;
    for (int i = 0; i < count; ++i) {
        const std::string& stream = streams[static_cast<std::size_t>(i) % streams.size()];
        out << gap << stream;
        size += static_cast<std::int64_t>(gap.size() + stream.size());
    }
    out.flush();
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
    return size;
}

struct ProgramRun {
    double seconds = 0;
    int exitCode = -1;
    double selfPeakMiB = 0;  // the program alone, from its /proc status
    double treePeakMiB = 0;  // the program and the children it waited for (wait4)
};

// Runs a program with standard error into errorPath, waits for it and measures it.
ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& errorPath) {
    std::vector<char*> argv;
    std::vector<std::string> words = arguments;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const Clock::time_point start = Clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + arguments.front());
    }
    ProgramRun run;
    int status = 0;
    rusage usage{};
    for (;;) {
        const double peak = bench::ProcessStatusMiB(pid, "VmHWM");
        run.selfPeakMiB = std::max(run.selfPeakMiB, peak);
        if (::wait4(pid, &status, WNOHANG, &usage) == pid) {
            break;
        }
        std::this_thread::sleep_for(kMemoryPoll);
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.treePeakMiB = static_cast<double>(usage.ru_maxrss) / kKibPerMib;
    return run;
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

ProgramRun ConvertAll(const std::string& scan, const std::string& container,
                      const std::string& folder, int jobs, const std::string& errorPath) {
    std::filesystem::remove_all(folder);
    const ProgramRun run =
        RunProgram({scan, "--wav", folder, "-j", std::to_string(jobs), container}, errorPath);
    std::printf(
        "  -j %d: %.2f s, exit status %d; kestrin-scan's peak memory %.1f MiB "
        "(with its converters %.1f MiB)\n    %s\n",
        jobs, run.seconds, run.exitCode, run.selfPeakMiB, run.treePeakMiB,
        SummaryLine(errorPath).c_str());
    std::fflush(stdout);
    std::filesystem::remove_all(folder);
    return run;
}

int Run(const Options& options) {
    const std::string programs = platform::ProgramDirectory();
    const std::string scan = programs + "kestrin-scan";
    const std::string converter = programs + "sx.exe";
    const testsupport::ScratchDirectory work =
        options.directory.empty() ? testsupport::ScratchDirectory()
                                  : testsupport::ScratchDirectory(options.directory);

    std::vector<std::string> streams;
    std::printf("Streams:");
    double converterPeakMiB = 0;
    for (const Kind& kind : Kinds()) {
        const std::vector<std::uint8_t> bytes = testsupport::EncodeStream(kind.recipe).bytes;
        streams.emplace_back(bytes.begin(), bytes.end());
        // The converter alone on one stream of this codec: its peak memory.
        const std::string input = work.Write("one.asf", streams.back());
        const ProgramRun alone =
            RunProgram({converter, "-wave", input, "-=" + work / "one.wav"}, work / "one.err");
        converterPeakMiB = std::max(converterPeakMiB, alone.treePeakMiB);
        std::printf(" %s %zu bytes;", kind.name, bytes.size());
    }
    std::printf("\n");
    const std::string container = work / "batch.big";
    const std::int64_t size = WriteContainer(container, streams, options.streams);
    std::printf("Container: %d streams, %.1f MB\n", options.streams, size / 1e6);
    std::printf("Load average before: %s\n", LoadAverage().c_str());
    std::fflush(stdout);

    const std::string folder = work / "out";
    // kestrin-scan makes the batch's private folder there too.
    ::setenv("TMPDIR", work.Path().c_str(), 1);
    ProgramRun parallel;
    ProgramRun serial;
    std::vector<double> ratios;
    for (int round = 0; round < options.rounds; ++round) {
        const ProgramRun thisParallel =
            ConvertAll(scan, container, folder, options.jobs, work / "parallel.err");
        const ProgramRun thisSerial = ConvertAll(scan, container, folder, 1, work / "serial.err");
        ratios.push_back(thisSerial.seconds / thisParallel.seconds);
        if (round == 0 || thisParallel.seconds < parallel.seconds) {
            parallel = thisParallel;
        }
        if (round == 0 || thisSerial.seconds < serial.seconds) {
            serial = thisSerial;
        }
    }
    std::sort(ratios.begin(), ratios.end());

    std::printf(
        "Best of %d rounds: -j %d %.2f s, -j 1 %.2f s; the ratio of each round from "
        "%.2f to %.2f, median %.2f\n",
        options.rounds, options.jobs, parallel.seconds, serial.seconds, ratios.front(),
        ratios.back(), ratios[ratios.size() / 2]);

    std::printf(
        "Ratio of the best times, one at a time against %d at once: %.2f (goal >= 1.8 on 2 "
        "processors; this machine has %u)\n",
        options.jobs, serial.seconds / parallel.seconds, std::thread::hardware_concurrency());
    std::printf(
        "Peak memory of kestrin-scan, its converters not counted: %.1f MiB with -j %d, "
        "%.1f MiB with -j 1 (goal <= 64 MiB)\n",
        parallel.selfPeakMiB, options.jobs, serial.selfPeakMiB);
    std::printf(
        "Peak memory of the converter on one stream: %.1f MiB (the largest of the four "
        "codecs)\n",
        converterPeakMiB);
    std::printf("Load average after: %s\n", LoadAverage().c_str());
    return 0;
}

int Usage() {
    std::cerr << "usage: kestrin-batch-benchmark [--streams N] [--jobs N] [--rounds N] "
                 "[--directory DIR]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (i + 1 >= argc) {
            return Usage();
        }
        if (argument == "--streams") {
            options.streams = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--rounds") {
            options.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--jobs") {
            options.jobs = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--directory") {
            options.directory = argv[++i];
        } else {
            return Usage();
        }
    }
    try {
        return Run(options);
    } catch (const std::exception& error) {
        std::cerr << "kestrin-batch-benchmark: " << error.what() << '\n';
        return 1;
    }
}
