// kestrin-scan-benchmark [--sizes MIB,MIB...] [--rounds N] [--directory DIR] [--tree-files N]
//                        [--tree-large-mib N] [trees]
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
//    7456540 of them (64 MiB) through kestrin-scan (goal: 2 s, and no memory per stream).
// 4. Generated trees (seeded): --tree-files files of 0 bytes to 2 MiB with a few streams each
//    (20000 by default), and two files of --tree-large-mib MiB each (512 by default). For each:
//    kestrin-scan on the folder against `cat` of all its files (best of N rounds, from the page
//    cache), the time per file beyond 1.3 times cat's (goal: at most 1.3 times cat and 20 us per
//    file in all), the peak memory of the scan run inside this program, and the folder through
//    the main window: its time, the longest gap between pumps (goal: 50 ms) and its memory per
//    row and per file. The argument "trees" runs this part alone.
// kestrin-scan is taken from the benchmark's own directory.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Options.h"
#include "bench/Processes.h"
#include "bench/ScanContainers.h"
#include "bench/WindowScanMeasure.h"
#include "catalogue/PatternSearch.h"
#include "cli/ScanLister.h"
#include "platform/files/FileRoutines.h"
#include "tests/support/ScratchDirectory.h"

namespace {

constexpr std::int64_t kMebibyte = 1024 * 1024;

struct Options {
    std::vector<std::int64_t> sizesMiB = {512, 2048};
    int rounds = 5;
    std::string directory = std::filesystem::temp_directory_path().string();
    int treeFiles = 20000;
    int treeLargeMiB = 512;
    std::string part;  // "trees" for the trees alone
};

// kestrin-scan, and the scratch directory where the containers are written, with its '/'.
struct Setting {
    std::string scan;
    std::string work;
};

// The lowest value of a figure over several runs: the machine is shared, and a run can only be
// slowed down.
double Best(const std::vector<bench::ProgramRun>& runs, double bench::ProgramRun::*figure) {
    double best = runs.front().*figure;
    for (const bench::ProgramRun& run : runs) {
        best = std::min(best, run.*figure);
    }
    return best;
}

// Reads the file once, so that the rounds that follow find it in the page cache.
void IntoPageCache(const std::string& path) {
    bench::Program({"/bin/cat", path}).Run();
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
std::string CountLine(const Setting& setting, const std::string& path) {
    const std::string out = setting.work + "count.txt";
    bench::Program({setting.scan, path}).OutputTo(out).Run();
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

std::string ContainerPath(const Setting& setting, std::int64_t mebibytes) {
    return setting.work + "container-" + std::to_string(mebibytes) + ".dat";
}

// kestrin-scan against cat on each size of container, and the scan's memory. The largest
// container stays for the window.
void MeasureAgainstCat(const Options& options, const Setting& setting) {
    for (const std::int64_t mebibytes : options.sizesMiB) {
        const std::string path = ContainerPath(setting, mebibytes);
        const std::int64_t written = bench::WriteScanContainer(path, mebibytes * kMebibyte);
        IntoPageCache(path);
        std::vector<bench::ProgramRun> cat;
        std::vector<bench::ProgramRun> scans;
        for (int round = 0; round < options.rounds; ++round) {
            cat.push_back(bench::Program({"/bin/cat", path}).Run());
            scans.push_back(bench::Program({setting.scan, path}).Run());
        }
        const double catSeconds = Best(cat, &bench::ProgramRun::cpuSeconds);
        const double scanSeconds = Best(scans, &bench::ProgramRun::cpuSeconds);
        const double ratio = scanSeconds / catSeconds;
        const double above = ScanPeakMiB(path);
        std::printf("\n%lld MiB, %lld streams written, kestrin-scan says \"%s\"\n",
                    static_cast<long long>(mebibytes), static_cast<long long>(written),
                    CountLine(setting, path).c_str());
        std::printf("  best of %d      processor   wall\n", options.rounds);
        std::printf("  cat            %.3f s     %.3f s\n", catSeconds,
                    Best(cat, &bench::ProgramRun::wallSeconds));
        std::printf("  kestrin-scan   %.3f s     %.3f s\n", scanSeconds,
                    Best(scans, &bench::ProgramRun::wallSeconds));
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

// The largest container, left by the first measurement, through the main window.
void MeasureWindowOnLargest(const Options& options, const Setting& setting) {
    const std::string largest = ContainerPath(setting, options.sizesMiB.back());
    const bench::WindowScanFigures large = bench::MeasureWindowScan(largest, false);
    PrintWindowScan((std::to_string(options.sizesMiB.back()) + " MiB container").c_str(), large);
    std::printf("  peak memory during the scan %.1f MiB above the memory before it\n",
                large.peakGrowthMiB);
    std::filesystem::remove(largest);
}

// 100000 streams of 9 bytes through the window, with close requests while it scans.
void MeasureWindowOnDense(const Setting& setting) {
    const std::string dense = setting.work + "dense-100000.dat";
    bench::WriteDenseContainer(dense, 100000);
    const bench::WindowScanFigures crowded = bench::MeasureWindowScan(dense, true);
    PrintWindowScan("100000 streams of 9 bytes", crowded);
    std::printf("    listed within %.3f s (goal <= 3: %s); %s\n", crowded.seconds,
                Goal(crowded.seconds <= 3), CloseAnswers(crowded).c_str());
}

// A million streams of 9 bytes through the window: its memory per stream.
void MeasureWindowMemoryPerStream(const Setting& setting) {
    const std::string million = setting.work + "dense-1000000.dat";
    bench::WriteDenseContainer(million, 1000000);
    const bench::WindowScanFigures many = bench::MeasureWindowScan(million, true);
    PrintWindowScan("1000000 streams of 9 bytes", many);
    std::printf("    listed within %.3f s; %s\n", many.seconds, CloseAnswers(many).c_str());
    const double bytesPerStream = many.residentGrowthMiB * kMebibyte / many.rows;
    std::printf("    resident memory %.1f MiB more: %.1f bytes per stream (goal <= 32: %s)\n",
                many.residentGrowthMiB, bytesPerStream, Goal(bytesPerStream <= 32));
}

// kestrin-scan over a dense container, best of a few rounds from the page cache.
std::vector<bench::ProgramRun> ListRounds(const Setting& setting, const std::string& path) {
    constexpr int kRounds = 3;
    IntoPageCache(path);
    std::vector<bench::ProgramRun> lists;
    for (int round = 0; round < kRounds; ++round) {
        lists.push_back(bench::Program({setting.scan, path}).Run());
    }
    return lists;
}

// 64 MiB of streams of 9 bytes through kestrin-scan: its time, and no memory per stream; then
// as many bytes of language tracks of 17 bytes, which must list as fast as streams.
void MeasureDenseScan(const Setting& setting) {
    constexpr std::int64_t kDenseStreams = 7456540;
    const std::string densest = setting.work + "dense-64MiB.dat";
    bench::WriteDenseContainer(densest, kDenseStreams);
    const std::vector<bench::ProgramRun> lists = ListRounds(setting, densest);
    const double listSeconds = Best(lists, &bench::ProgramRun::wallSeconds);
    std::printf("\nkestrin-scan, 64 MiB of %lld streams of 9 bytes (\"%s\"):\n",
                static_cast<long long>(kDenseStreams), CountLine(setting, densest).c_str());
    std::printf(
        "  best of %zu: %.3f s wall, %.3f s processor (goal <= 2 s: %s); peak memory of the "
        "scan %.1f MiB above the program's\n",
        lists.size(), listSeconds, Best(lists, &bench::ProgramRun::cpuSeconds),
        Goal(listSeconds <= 2), ScanPeakMiB(densest));

    const std::string tracksPath = setting.work + "dense-tracks-64MiB.dat";
    const std::int64_t tracks = bench::WriteDenseTrackContainer(tracksPath, 64 * kMebibyte);
    const std::vector<bench::ProgramRun> trackLists = ListRounds(setting, tracksPath);
    const double trackSeconds = Best(trackLists, &bench::ProgramRun::wallSeconds);
    const double perTrack = Best(trackLists, &bench::ProgramRun::cpuSeconds) / tracks * 1e9;
    const double perStream = Best(lists, &bench::ProgramRun::cpuSeconds) / kDenseStreams * 1e9;
    std::printf("\nkestrin-scan, 64 MiB of %lld language tracks of 17 bytes (\"%s\"):\n",
                static_cast<long long>(tracks), CountLine(setting, tracksPath).c_str());
    std::printf(
        "  best of %zu: %.3f s wall, %.3f s processor (goal <= 2 s: %s); %.0f ns of processor "
        "time per track against %.0f per stream of 9 bytes; peak memory of the scan %.1f MiB "
        "above the program's\n",
        trackLists.size(), trackSeconds, Best(trackLists, &bench::ProgramRun::cpuSeconds),
        Goal(trackSeconds <= 2), perTrack, perStream, ScanPeakMiB(tracksPath));
}

// cat of all the files, in groups so that no command line grows too long: the processor and
// wall time of the groups together.
bench::ProgramRun CatAll(const std::vector<std::string>& paths) {
    constexpr std::size_t kGroup = 2000;
    bench::ProgramRun all;
    for (std::size_t begin = 0; begin < paths.size(); begin += kGroup) {
        std::vector<std::string> arguments = {"/bin/cat"};
        arguments.insert(
            arguments.end(), paths.begin() + static_cast<std::ptrdiff_t>(begin),
            paths.begin() + static_cast<std::ptrdiff_t>(std::min(paths.size(), begin + kGroup)));
        const bench::ProgramRun run = bench::Program(arguments).Run();
        all.cpuSeconds += run.cpuSeconds;
        all.wallSeconds += run.wallSeconds;
    }
    return all;
}

// A tree through kestrin-scan against cat of its files, and through the window.
void MeasureTree(const Options& options, const Setting& setting, const std::string& what,
                 const std::string& root, const bench::ScanTree& tree) {
    const auto files = static_cast<double>(tree.paths.size());
    CatAll(tree.paths);  // into the page cache
    std::vector<bench::ProgramRun> cat;
    std::vector<bench::ProgramRun> scans;
    for (int round = 0; round < options.rounds; ++round) {
        cat.push_back(CatAll(tree.paths));
        scans.push_back(bench::Program({setting.scan, root}).Run());
    }
    const double catSeconds = Best(cat, &bench::ProgramRun::cpuSeconds);
    const double scanSeconds = Best(scans, &bench::ProgramRun::cpuSeconds);
    const double beyondUs = (scanSeconds - 1.3 * catSeconds) / files * 1e6;
    std::printf("\n%s: %.0f files, %.1f MiB, %lld streams written, kestrin-scan says \"%s\"\n",
                what.c_str(), files, static_cast<double>(tree.bytes) / kMebibyte,
                static_cast<long long>(tree.streams), CountLine(setting, root).c_str());
    std::printf("  best of %d               processor   wall\n", options.rounds);
    std::printf("  cat of every file       %.3f s     %.3f s\n", catSeconds,
                Best(cat, &bench::ProgramRun::wallSeconds));
    std::printf("  kestrin-scan FOLDER     %.3f s     %.3f s\n", scanSeconds,
                Best(scans, &bench::ProgramRun::wallSeconds));
    const double allowed = 1.3 * catSeconds + 20e-6 * files;
    std::printf(
        "  ratio %.2f; %.2f us per file, %.2f us per file beyond 1.3 times cat's; goal "
        "<= 1.3 times cat + 20 us per file = %.3f s: %s\n",
        scanSeconds / catSeconds, scanSeconds / files * 1e6, beyondUs, allowed,
        Goal(scanSeconds <= allowed));
    std::printf("  peak memory of the scan %.1f MiB above the program's\n", ScanPeakMiB(root));
    const bench::WindowScanFigures window = bench::MeasureWindowScan(root, false, true);
    PrintWindowScan("main window", window);
    std::printf(
        "    resident memory %.1f MiB more once listed (%.1f bytes per row, or %.1f per "
        "file), peak %.1f MiB above the memory before\n",
        window.residentGrowthMiB,
        window.rows > 0 ? window.residentGrowthMiB * kMebibyte / window.rows : 0.0,
        window.residentGrowthMiB * kMebibyte / files, window.peakGrowthMiB);
}

// The generated trees: many files of all sizes, and two large ones.
void MeasureTrees(const Options& options, const Setting& setting) {
    const std::string many = setting.work + "tree-many";
    std::filesystem::create_directories(many);
    const bench::ScanTree manyTree = bench::WriteScanTree(many, options.treeFiles, 2 * kMebibyte);
    MeasureTree(options, setting, "Tree of small and large files", many, manyTree);
    std::filesystem::remove_all(many);

    const std::string large = setting.work + "tree-large";
    std::filesystem::create_directories(large);
    bench::ScanTree largeTree;
    for (std::uint64_t i = 0; i < 2; ++i) {
        const std::string path = large + "/part" + std::to_string(i + 1) + ".big";
        largeTree.streams += bench::WriteScanContainer(
            path, std::int64_t{options.treeLargeMiB} * kMebibyte, bench::kScanContainerSeed + i);
        largeTree.paths.push_back(path);
        largeTree.bytes += std::int64_t{options.treeLargeMiB} * kMebibyte;
    }
    MeasureTree(options, setting, "Tree of two large files", large, largeTree);
    std::filesystem::remove_all(large);
}

int Run(const Options& options) {
    const testsupport::ScratchDirectory scratch(options.directory);
    const Setting setting{
        platform::ExtractFilePath(platform::ApplicationExeName()) + "kestrin-scan", scratch.Path()};
    std::printf("working in %s, deleted at the end; vector search: %s\n", setting.work.c_str(),
                catalogue::VectorPatternSearchAvailable() ? "yes" : "no (portable search)");

    if (options.part == "trees") {
        MeasureTrees(options, setting);
        return 0;
    }
    MeasureAgainstCat(options, setting);
    std::printf("\nThe main window (offscreen):\n");
    MeasureWindowOnLargest(options, setting);
    MeasureWindowOnDense(setting);
    MeasureWindowMemoryPerStream(setting);
    MeasureDenseScan(setting);
    std::printf("\nFolder trees:\n");
    MeasureTrees(options, setting);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    bench::Options line("kestrin-scan-benchmark");
    line.Counts("--sizes", "MIB,MIB...", options.sizesMiB);
    line.Count("--rounds", options.rounds);
    line.Directory("--directory", options.directory);
    line.Count("--tree-files", options.treeFiles);
    line.Count("--tree-large-mib", options.treeLargeMiB);
    line.PositionalText("PART", options.part);
    if (!line.Parse(argc, argv)) {
        return line.Usage();
    }
    try {
        return Run(options);
    } catch (const std::exception& error) {
        std::cerr << "kestrin-scan-benchmark: " << error.what() << '\n';
        return 1;
    }
}
