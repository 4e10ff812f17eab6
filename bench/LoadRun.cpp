// kestrin-load-run [--directory DIR]
//
// A load run, not a test: builds a 1.5 GB container (sparse, apart from its streams) holding
// 100000 small streams from the converter's test encoder at irregular gaps, scans it through
// the Open File command, and then runs 200 play and convert commands in a row against it with
// the real converter as sx.exe, with the real pause in the play's wait and SDL on its dummy
// driver. Prints the scan's time and peak memory (the scan passes over the container's holes
// and keeps the rows' texts with the headless host, one string per row), the memory and the open
// descriptors before and after the commands, the converters and child processes left over
// once every converter has ended, and the time per command. Everything it made, the container
// included, is deleted at the end. DIR (default: the temporary directory) must have room for
// about 100 MB of real data.

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/ContainerWriter.h"
#include "bench/Figures.h"
#include "bench/Options.h"
#include "bench/Processes.h"
#include "catalogue/OpenFile.h"
#include "convert/Commands.h"
#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"
#include "platform/system/Sound.h"
#include "tests/support/HeadlessScanHost.h"
#include "tests/support/PauseAndSound.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/sx/StreamBuilder.h"

namespace {

using bench::Clock;
using bench::Milliseconds;
using catalogue::StreamCatalogue;
using convert::CommandHost;
using convert::ConvertStream;
using testsupport::HeadlessScanHost;

namespace fs = std::filesystem;

constexpr std::int64_t kContainerBytes = 1'500'000'000;
constexpr std::int32_t kStreams = 100000;
constexpr std::int64_t kStreamSpacing = kContainerBytes / kStreams;
constexpr int kCommands = 200;
constexpr auto kConverterEndBound = std::chrono::seconds(60);

// A few kinds of stream, each a few blocks long, that the scan finds by their start block.
std::vector<std::string> EncodedStreams() {
    std::vector<std::string> streams;
    const testsupport::StreamKind kinds[] = {
        testsupport::StreamKind::AdpcmR2, testsupport::StreamKind::Pcm16Interleaved,
        testsupport::StreamKind::Ima, testsupport::StreamKind::AdpcmR1};
    std::uint32_t seed = 1;
    for (const testsupport::StreamKind kind : kinds) {
        for (int channels = 1; channels <= 2; ++channels) {
            testsupport::StreamRecipe recipe;
            recipe.kind = kind;
            recipe.channels = channels;
            recipe.blockCounts = {28, 14};
            recipe.seed = seed++;
            const testsupport::EncodedStream encoded = testsupport::EncodeStream(recipe);
            streams.emplace_back(encoded.bytes.begin(), encoded.bytes.end());
        }
    }
    return streams;
}

// Writes the container: stream i at i * spacing plus an irregular gap, a hole between. Gives
// how many bytes of streams it holds.
std::int64_t WriteContainer(const std::string& path) {
    const std::vector<std::string> streams = EncodedStreams();
    bench::ContainerWriter out(path);
    out.SetLength(kContainerBytes);
    std::int64_t dataBytes = 0;
    for (std::int32_t i = 0; i < kStreams; ++i) {
        const std::string& stream = streams[static_cast<std::size_t>(i) % streams.size()];
        const std::int64_t gap = (std::int64_t{i} * 7919) % 4000;
        out.WriteAt(i * kStreamSpacing + gap, stream);
        dataBytes += static_cast<std::int64_t>(stream.size());
    }
    out.Close();
    return dataBytes;
}

// Where the run works: the container, and a program directory whose sx.exe is the real
// converter.
struct Workspace {
    std::string programDir;
    std::string container;
    fs::path converter;
};

Workspace PrepareWorkspace(const testsupport::ScratchDirectory& scratch) {
    const Workspace work{scratch / "program/", scratch / "container.big",
                         fs::canonical(KESTRIN_SX_PATH)};
    fs::create_directory(work.programDir);
    const std::int64_t dataBytes = WriteContainer(work.container);
    if (::symlink(work.converter.c_str(), (work.programDir + "sx.exe").c_str()) != 0) {
        throw std::runtime_error(std::string("cannot prepare the program directory: ") +
                                 std::strerror(errno));
    }
    std::printf("container: %lld bytes (%.1f MiB of stream data in it), %d streams, converter %s\n",
                static_cast<long long>(kContainerBytes), static_cast<double>(dataBytes) / 1048576,
                kStreams, work.converter.c_str());
    return work;
}

// Scans the container through the Open File command and prints its time and memory; false
// where the scan failed or found nothing.
bool ScanContainer(StreamCatalogue& catalogue, HeadlessScanHost& scanHost) {
    const double rssAtStart = bench::StatusMiB("VmRSS");
    const Clock::time_point scanStart = Clock::now();
    try {
        OpenFile(catalogue, scanHost);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the scan failed: %s\n", error.what());
        return false;
    }
    const double scanMs = Milliseconds(Clock::now() - scanStart);
    const double peakAfterScan = bench::StatusMiB("VmHWM");
    std::printf("scan: %.0f ms, %d streams found (%s), %zu rows\n", scanMs, catalogue.StreamCount(),
                scanHost.messages.back().c_str(), scanHost.rows.size());
    std::printf(
        "memory: %.1f MiB at start, peak %.1f MiB after the scan, %.1f MiB more (the container "
        "holds %.1f MiB)\n",
        rssAtStart, peakAfterScan, peakAfterScan - rssAtStart,
        static_cast<double>(kContainerBytes) / 1048576);
    return catalogue.StreamCount() != 0;
}

class LoadHost : public CommandHost {
  public:
    explicit LoadHost(const std::vector<std::string>& rows) : rows_(rows) {}

    std::int32_t SelectedIndex() override { return selected; }
    std::string RowText(std::int32_t index) override {
        return rows_.at(static_cast<std::size_t>(index));
    }
    void ShowMessage(const std::string& text, const std::string&,
                     platform::MessageBoxIcon) override {
        lastMessage = text;
    }
    void ShowFailure(const std::string& text) override {
        lastFailure = text;
        ++failureReports;
    }
    void ShowStatusNotice(const std::string& text) override {
        lastFailure = text;
        ++notices;
    }
    void BeginBusy() override {}
    void EndBusy() override {}
    void ProcessMessages() override {}

    std::int32_t selected = -1;
    std::string lastMessage;
    std::string lastFailure;
    int failureReports = 0;
    int notices = 0;

  private:
    const std::vector<std::string>& rows_;
};

// What the sound service was asked to play, as its observer saw it.
struct Sounds {
    int playedFiles = 0;
    int alerts = 0;
};

struct Timings {
    std::vector<double> milliseconds;

    void Print(const char* what) const {
        if (milliseconds.empty()) {
            return;
        }
        const bench::Spread spread = bench::SpreadOf(milliseconds);
        std::printf(
            "  %-8s %3zu commands: mean %7.1f ms, median %7.1f ms, best %7.1f ms, worst "
            "%7.1f ms\n",
            what, milliseconds.size(), spread.mean, spread.median, spread.lowest, spread.highest);
    }
};

// The commands' times, failures and outputs, and the memory and descriptors around them.
struct CommandFigures {
    Timings plays;
    Timings converts;
    int failures = 0;
    std::vector<std::string> outputs;  // the WAV files that the converts are to leave
    double rssBefore = 0;
    double rssAfter = 0;
    int fdsBefore = 0;
    int fdsAfterFirst = 0;
    int fdsAfter = 0;
};

// Runs the commands in a row, plays and converts in turn, each on a row spread over the list.
CommandFigures RunCommands(const StreamCatalogue& catalogue, LoadHost& host,
                           const std::string& programDir) {
    CommandFigures figures;
    convert::Playback playback;
    figures.rssBefore = bench::StatusMiB("VmRSS");
    figures.fdsBefore = bench::OpenDescriptors();
    for (int k = 0; k < kCommands; ++k) {
        host.selected =
            static_cast<std::int32_t>((std::int64_t{k} * 49957) % catalogue.StreamCount());
        const bool play = k % 2 == 0;
        const Clock::time_point start = Clock::now();
        try {
            if (play) {
                playback.PlayStream(catalogue, host);
            } else {
                ConvertStream(catalogue, host);
                figures.outputs.push_back(programDir + host.RowText(host.selected) + ".wav");
            }
        } catch (const platform::Error& error) {
            ++figures.failures;
            std::printf("  command %d (%s of row %d) failed: %s\n", k + 1,
                        play ? "play" : "convert", host.selected, error.what());
        }
        (play ? figures.plays : figures.converts)
            .milliseconds.push_back(Milliseconds(Clock::now() - start));
        if (k == 0) {
            figures.fdsAfterFirst = bench::OpenDescriptors();
        }
    }
    figures.rssAfter = bench::StatusMiB("VmRSS");
    figures.fdsAfter = bench::OpenDescriptors();
    return figures;
}

// What is left once the converters have ended.
struct Leftovers {
    double convertersEndedMs = 0;  // how long the run waited for them
    int converters = 0;            // still running after that
    int children = 0;
    int wavsWritten = 0;
};

// Waits, within a bound, for every converter to end on its own, and counts what is left.
Leftovers AwaitConverters(const fs::path& converter, const std::vector<std::string>& outputs) {
    Leftovers left;
    const Clock::time_point waitStart = Clock::now();
    while (bench::ProcessesRunning(converter) > 0 &&
           Clock::now() - waitStart < kConverterEndBound) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    left.convertersEndedMs = Milliseconds(Clock::now() - waitStart);
    left.converters = bench::ProcessesRunning(converter);
    left.children = bench::ChildProcesses();
    for (const std::string& output : outputs) {
        std::error_code error;
        left.wavsWritten += fs::file_size(output, error) > 44 ? 1 : 0;
    }
    return left;
}

void PrintFigures(const CommandFigures& commands, const LoadHost& host, const Sounds& sounds,
                  const Leftovers& left, int fdsAfterSoundClosed) {
    std::printf("\n%d commands (%zu plays, %zu converts), %d failed:\n", kCommands,
                commands.plays.milliseconds.size(), commands.converts.milliseconds.size(),
                commands.failures);
    commands.plays.Print("play");
    commands.converts.Print("convert");
    std::printf(
        "  plays that played their WAV: %d, alert sounds: %d; converts whose WAV is "
        "there: %d of %zu\n",
        sounds.playedFiles, sounds.alerts, left.wavsWritten, commands.outputs.size());
    std::printf("  failures reported by the commands: %d in a box, %d in the status bar%s%s\n",
                host.failureReports, host.notices,
                host.lastFailure.empty() ? "" : "; last: ", host.lastFailure.c_str());
    std::printf(
        "memory: RSS %.1f MiB before the commands, %.1f MiB after (%+.1f MiB); peak "
        "%.1f MiB\n",
        commands.rssBefore, commands.rssAfter, commands.rssAfter - commands.rssBefore,
        bench::StatusMiB("VmHWM"));
    std::printf(
        "descriptors: %d before the commands, %d after the first (sound device opened), "
        "%d after all, %d once the sound service closed\n",
        commands.fdsBefore, commands.fdsAfterFirst, commands.fdsAfter, fdsAfterSoundClosed);
    std::printf(
        "processes: converters still running %d (waited %.0f ms for them), child "
        "processes %d\n",
        left.converters, left.convertersEndedMs, left.children);
}

int Run(const std::string& base) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);

    // Everything the run makes, the container included, lies in here and is deleted at the end.
    const testsupport::ScratchDirectory scratch(base);
    std::printf("working in %s, deleted at the end\n", scratch.Path().c_str());
    const Workspace work = PrepareWorkspace(scratch);
    platform::SetProgramDirectory(work.programDir);

    StreamCatalogue catalogue;
    HeadlessScanHost scanHost(work.container);
    if (!ScanContainer(catalogue, scanHost)) {
        return 1;
    }

    // The real pause, so that the converter has its time as it would with a user.
    Sounds sounds;
    const testsupport::SoundRequestWatch watch([&](const platform::SoundRecord& record) {
        if (record.name) {
            sounds.playedFiles += record.outcome == platform::SoundOutcome::PlayedFile ? 1 : 0;
            sounds.alerts += record.outcome == platform::SoundOutcome::PlayedAlert ? 1 : 0;
        }
    });

    LoadHost host(scanHost.rows);
    const CommandFigures commands = RunCommands(catalogue, host, work.programDir);
    const Leftovers left = AwaitConverters(work.converter, commands.outputs);
    platform::CloseSoundService();
    PrintFigures(commands, host, sounds, left, bench::OpenDescriptors());

    const bool clean = commands.failures == 0 && host.failureReports == 0 && host.notices == 0 &&
                       left.converters == 0 && left.children == 0;
    return clean ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string base = fs::temp_directory_path().string();
    bench::Options line("kestrin-load-run");
    line.Directory("--directory", base);
    if (!line.Parse(argc, argv)) {
        return line.Usage();
    }
    try {
        return Run(base);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kestrin-load-run: %s\n", error.what());
        return 1;
    }
}
