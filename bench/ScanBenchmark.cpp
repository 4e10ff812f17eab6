// kestrin-scan-benchmark [--sizes MIB,MIB...] [--rounds N] [--directory DIR]
//
// Measures the container scan against its goals and prints the figures; it never passes or
// fails. Every file it writes goes to a scratch directory under DIR (default: the temporary
// directory) and is deleted at the end.
//
// 1. For containers of 512 and 2048 MiB (or the sizes given), generated from a fixed seed with
//    a few thousand streams at varied gaps: the processor time of kestrin-scan against
//    `cat FILE > /dev/null`, both as programs of their own reading the file from the page
//    cache (best of N rounds, taken in turn), and the peak memory of the same scan run inside
//    this program above what it held before. Goals: at most 1.3 times cat's processor time, at
//    most 64 MiB.
// 2. The same largest container scanned through the main window (Qt's offscreen platform): its
//    time, and the longest time the window went without handling its events. Goal: 50 ms.
// 3. Dense containers of nothing but 9-byte streams: 100000 of them through the main window,
//    with close requests every 5 ms (goals: listed within 3 s, every request answered within
//    100 ms); a million of them for the window's memory per stream (goal: 32 bytes); and
//    7456540 of them (64 MiB) through kestrin-scan (goal: 2 s, and no memory per stream); and
//    64 MiB of the language tracks of movies, 17 bytes each, through kestrin-scan (the same
//    goals, and the time per track beside the time per stream).
// kestrin-scan is taken from the benchmark's own directory.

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
#include <sstream>
#include <string>
#include <vector>

#include "bench/ProcessMemory.h"
#include "bench/WindowScanMeasure.h"
#include "catalogue/PatternSearch.h"
#include "cli/ScanLister.h"
#include "platform/files/FileRoutines.h"
#include "tests/support/ScratchDirectory.h"

extern char** environ;

namespace {

constexpr std::int64_t kMebibyte = 1024 * 1024;

// A small, fast generator: the benchmark's figures should not depend on the library's.
class XorShift {
  public:
    explicit XorShift(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    std::int64_t Below(std::int64_t bound) {
        return static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(bound));
    }

  private:
    std::uint64_t state_;
};

// Random bytes, with every "SC" broken up so that no marker arises by chance; an "S" still
// comes once in 256 bytes, as in real data, and costs the search its candidate checks.
void AppendFiller(std::string& out, std::int64_t count, XorShift& random) {
    const std::size_t begin = out.size();
    out.resize(begin + static_cast<std::size_t>(count));
    for (std::size_t i = begin; i < out.size(); i += 8) {
        const std::uint64_t bits = random.Next();
        for (std::size_t k = 0; k < 8 && i + k < out.size(); ++k) {
            out[i + k] = static_cast<char>(bits >> (8 * k));
        }
    }
    for (std::size_t i = begin; i + 1 < out.size(); ++i) {
        if (out[i] == 'S' && out[i + 1] == 'C') {
            out[i + 1] = 'c';
        }
    }
}

// A gap before a stream: none, a few bytes, less than a window, or more than one.
std::int64_t GapLength(XorShift& random) {
    switch (random.Below(4)) {
        case 0:
            return 0;
        case 1:
            return random.Below(1024);
        case 2:
            return random.Below(100000);
        default:
            return 100000 + random.Below(300000);
    }
}

void WriteOrThrow(std::ofstream& out, const std::string& path) {
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write the benchmark container \"" + path + "\"");
    }
}

// Writes a container of size bytes and returns how many streams it holds.
std::int64_t WriteContainer(const std::string& path, std::int64_t size) {
    std::ofstream out(path, std::ios::binary);
    XorShift random(0x9E3779B97F4A7C15ull);
    std::int64_t written = 0;
    std::int64_t streams = 0;
    std::string piece;
    while (written < size) {
        piece.clear();
        AppendFiller(piece, GapLength(random), random);
        const std::int64_t body = 1024 + random.Below(300 * 1024);
        if (written + static_cast<std::int64_t>(piece.size()) + body + 9 <= size) {
            piece += "SCHl";
            AppendFiller(piece, body, random);
            piece += std::string("SCEl\x08", 5);
            ++streams;
        } else {
            piece.clear();
            AppendFiller(piece, size - written, random);
        }
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        written += static_cast<std::int64_t>(piece.size());
    }
    WriteOrThrow(out, path);
    return streams;
}

// Writes a container of nothing but count streams of 9 bytes each, back to back.
void WriteDenseContainer(const std::string& path, std::int64_t count) {
    std::ofstream out(path, std::ios::binary);
    std::string piece;
    for (std::int64_t i = 0; i < count; ++i) {
        piece.append("SCHlSCEl\x08", 9);
        if (piece.size() >= 1 << 20 || i + 1 == count) {
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            piece.clear();
        }
    }
    WriteOrThrow(out, path);
}

// Writes a container of nothing but the audio of movies in two languages, tracks of 17 bytes
// each (a header block that looks like one, and the end pattern) interleaved in pairs, about
// size bytes in all; returns how many tracks it holds.
std::int64_t WriteDenseTrackContainer(const std::string& path, std::int64_t size) {
    const std::string pair("SHEN\x0c\0\0\0PT\0\0SHFR\x0c\0\0\0PT\0\0SEEN\x08SEFR\x08", 34);
    std::ofstream out(path, std::ios::binary);
    std::string piece;
    std::int64_t tracks = 0;
    for (std::int64_t written = 0; written + static_cast<std::int64_t>(pair.size()) <= size;
         written += static_cast<std::int64_t>(pair.size())) {
        piece += pair;
        tracks += 2;
        if (piece.size() >= 1 << 20) {
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            piece.clear();
        }
    }
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    WriteOrThrow(out, path);
    return tracks;
}

// One run of a program of its own, with its standard output going to output. Its peak memory
// is not among the figures: the system counts into it what this program held when it started
// the run.
struct ProgramRun {
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user and system
    int status = -1;
};

ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& output) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ProgramRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + arguments[0]);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

double Best(const std::vector<ProgramRun>& runs, double ProgramRun::*figure) {
    double best = runs.front().*figure;
    for (const ProgramRun& run : runs) {
        best = std::min(best, run.*figure);
    }
    return best;
}

// The peak memory of kestrin-scan's scan of the file, run inside this program, above the
// memory that the program held before, in MiB.
double ScanPeakMiB(const std::string& path) {
    bench::ResetPeakMemory();
    const double before = bench::StatusMiB("VmRSS");
    std::ofstream nowhere("/dev/null");
    std::ostringstream errors;
    cli::ListStreams(path, nowhere, errors);
    return bench::StatusMiB("VmHWM") - before;
}

// The last line that kestrin-scan printed for the file: its count.
std::string CountLine(const std::string& scan, const std::string& path, const std::string& out) {
    RunProgram({scan, path}, out);
    std::ifstream in(out);
    std::string line;
    std::string last;
    while (std::getline(in, line)) {
        last = line;
    }
    return last;
}

const char* Goal(bool met) {
    return met ? "met" : "missed";
}

struct Options {
    std::vector<std::int64_t> sizesMiB = {512, 2048};
    int rounds = 5;
    std::string directory = std::filesystem::temp_directory_path().string();
};

void MeasureAgainstCat(const Options& options, const std::string& scan, const std::string& work) {
    for (const std::int64_t mebibytes : options.sizesMiB) {
        const std::string path = work + "container-" + std::to_string(mebibytes) + ".dat";
        const std::int64_t written = WriteContainer(path, mebibytes * kMebibyte);
        RunProgram({"/bin/cat", path}, "/dev/null");  // into the page cache
        std::vector<ProgramRun> cat;
        std::vector<ProgramRun> scans;
        for (int round = 0; round < options.rounds; ++round) {
            cat.push_back(RunProgram({"/bin/cat", path}, "/dev/null"));
            scans.push_back(RunProgram({scan, path}, "/dev/null"));
        }
        const double ratio =
            Best(scans, &ProgramRun::cpuSeconds) / Best(cat, &ProgramRun::cpuSeconds);
        const double above = ScanPeakMiB(path);
        std::printf("\n%lld MiB, %lld streams written, kestrin-scan says \"%s\"\n",
                    static_cast<long long>(mebibytes), static_cast<long long>(written),
                    CountLine(scan, path, work + "count.txt").c_str());
        std::printf("  best of %d      processor   wall\n", options.rounds);
        std::printf("  cat            %.3f s     %.3f s\n", Best(cat, &ProgramRun::cpuSeconds),
                    Best(cat, &ProgramRun::wallSeconds));
        std::printf("  kestrin-scan   %.3f s     %.3f s\n", Best(scans, &ProgramRun::cpuSeconds),
                    Best(scans, &ProgramRun::wallSeconds));
        std::printf("  processor time ratio %.2f (goal <= 1.3: %s)\n", ratio, Goal(ratio <= 1.3));
        std::printf("  peak memory of the scan %.1f MiB above the program's (goal <= 64: %s)\n",
                    above, Goal(above <= 64));
        if (mebibytes != options.sizesMiB.back()) {
            std::filesystem::remove(path);
        }
    }
}

void PrintWindowScan(const char* what, const bench::WindowScanFigures& figures) {
    std::printf("  %s: %d rows in %.3f s, %lld pumps, longest gap %.1f ms (goal <= 50: %s)\n", what,
                figures.rows, figures.seconds, static_cast<long long>(figures.pumps),
                figures.longestGapMs, Goal(figures.longestGapMs <= 50));
}

// How fast the window answered the close requests made while it scanned.
std::string CloseAnswers(const bench::WindowScanFigures& figures) {
    if (figures.closeRequests == 0) {
        return "the scan was over before the first close request";
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "%lld close requests, slowest answer %.1f ms (goal <= 100: %s)",
                  static_cast<long long>(figures.closeRequests), figures.longestAnswerMs,
                  Goal(figures.longestAnswerMs <= 100));
    return text;
}

int Run(const Options& options) {
    const std::string scan =
        platform::ExtractFilePath(platform::ApplicationExeName()) + "kestrin-scan";
    const testsupport::ScratchDirectory scratch(options.directory);
    const std::string work = scratch.Path();
    std::printf("working in %s, deleted at the end; vector search: %s\n", work.c_str(),
                catalogue::VectorPatternSearchAvailable() ? "yes" : "no (portable search)");

    MeasureAgainstCat(options, scan, work);

    std::printf("\nThe main window (offscreen):\n");
    const std::string largest =
        work + "container-" + std::to_string(options.sizesMiB.back()) + ".dat";
    const bench::WindowScanFigures large = bench::MeasureWindowScan(largest, false);
    PrintWindowScan((std::to_string(options.sizesMiB.back()) + " MiB container").c_str(), large);
    std::printf("  peak memory during the scan %.1f MiB above the memory before it\n",
                large.peakGrowthMiB);
    std::filesystem::remove(largest);

    const std::string dense = work + "dense-100000.dat";
    WriteDenseContainer(dense, 100000);
    const bench::WindowScanFigures crowded = bench::MeasureWindowScan(dense, true);
    PrintWindowScan("100000 streams of 9 bytes", crowded);
    std::printf("    listed within %.3f s (goal <= 3: %s); %s\n", crowded.seconds,
                Goal(crowded.seconds <= 3), CloseAnswers(crowded).c_str());

    const std::string million = work + "dense-1000000.dat";
    WriteDenseContainer(million, 1000000);
    const bench::WindowScanFigures many = bench::MeasureWindowScan(million, true);
    PrintWindowScan("1000000 streams of 9 bytes", many);
    std::printf("    listed within %.3f s; %s\n", many.seconds, CloseAnswers(many).c_str());
    const double bytesPerStream = many.residentGrowthMiB * kMebibyte / many.rows;
    std::printf("    resident memory %.1f MiB more: %.1f bytes per stream (goal <= 32: %s)\n",
                many.residentGrowthMiB, bytesPerStream, Goal(bytesPerStream <= 32));

    constexpr std::int64_t kDenseStreams = 7456540;
    const std::string densest = work + "dense-64MiB.dat";
    WriteDenseContainer(densest, kDenseStreams);
    RunProgram({"/bin/cat", densest}, "/dev/null");
    std::vector<ProgramRun> lists;
    for (int round = 0; round < 3; ++round) {
        lists.push_back(RunProgram({scan, densest}, "/dev/null"));
    }
    const double listSeconds = Best(lists, &ProgramRun::wallSeconds);
    std::printf("\nkestrin-scan, 64 MiB of %lld streams of 9 bytes (\"%s\"):\n",
                static_cast<long long>(kDenseStreams),
                CountLine(scan, densest, work + "count.txt").c_str());
    std::printf(
        "  best of 3: %.3f s wall, %.3f s processor (goal <= 2 s: %s); peak memory of the "
        "scan %.1f MiB above the program's\n",
        listSeconds, Best(lists, &ProgramRun::cpuSeconds), Goal(listSeconds <= 2),
        ScanPeakMiB(densest));

    // The same for the language tracks of movies, which must list as fast as streams.
    const std::string tracksPath = work + "dense-tracks-64MiB.dat";
    const std::int64_t tracks = WriteDenseTrackContainer(tracksPath, 64 * kMebibyte);
    RunProgram({"/bin/cat", tracksPath}, "/dev/null");
    std::vector<ProgramRun> trackLists;
    for (int round = 0; round < 3; ++round) {
        trackLists.push_back(RunProgram({scan, tracksPath}, "/dev/null"));
    }
    const double trackSeconds = Best(trackLists, &ProgramRun::wallSeconds);
    const double perTrack = Best(trackLists, &ProgramRun::cpuSeconds) / tracks * 1e9;
    const double perStream = Best(lists, &ProgramRun::cpuSeconds) / kDenseStreams * 1e9;
    std::printf("\nkestrin-scan, 64 MiB of %lld language tracks of 17 bytes (\"%s\"):\n",
                static_cast<long long>(tracks),
                CountLine(scan, tracksPath, work + "count.txt").c_str());
    std::printf(
        "  best of 3: %.3f s wall, %.3f s processor (goal <= 2 s: %s); %.0f ns of processor "
        "time per track against %.0f per stream of 9 bytes; peak memory of the scan %.1f MiB "
        "above the program's\n",
        trackSeconds, Best(trackLists, &ProgramRun::cpuSeconds), Goal(trackSeconds <= 2), perTrack,
        perStream, ScanPeakMiB(tracksPath));
    return 0;
}

int Usage() {
    std::cerr << "usage: kestrin-scan-benchmark [--sizes MIB,MIB...] [--rounds N] "
                 "[--directory DIR]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--sizes" && i + 1 < argc) {
            options.sizesMiB.clear();
            std::stringstream list(argv[++i]);
            for (std::string size; std::getline(list, size, ',');) {
                options.sizesMiB.push_back(std::atoll(size.c_str()));
                if (options.sizesMiB.back() <= 0) {
                    return Usage();
                }
            }
        } else if (argument == "--rounds" && i + 1 < argc) {
            options.rounds = std::atoi(argv[++i]);
        } else if (argument == "--directory" && i + 1 < argc) {
            options.directory = argv[++i];
        } else {
            return Usage();
        }
    }
    if (options.sizesMiB.empty() || options.rounds <= 0) {
        return Usage();
    }
    try {
        return Run(options);
    } catch (const std::exception& error) {
        std::cerr << "kestrin-scan-benchmark: " << error.what() << '\n';
        return 1;
    }
}
