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

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/ProcessMemory.h"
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

using catalogue::StreamCatalogue;
using convert::CommandHost;
using convert::ConvertStream;
using testsupport::HeadlessScanHost;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kContainerBytes = 1'500'000'000;
constexpr std::int32_t kStreams = 100000;
constexpr std::int64_t kStreamSpacing = kContainerBytes / kStreams;
constexpr int kCommands = 200;
constexpr auto kConverterEndBound = std::chrono::seconds(60);

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count - 1;  // the directory listing's own descriptor
}

// Children of every thread of this process, as the kernel lists them.
int ChildProcesses() {
    int count = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        for (long pid; children >> pid;) {
            ++count;
        }
    }
    return count;
}

// Processes anywhere that run the program at path (a converter is not our child: it is
// started through an intermediate and adopted by the system).
int ProcessesRunning(const fs::path& program) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::error_code gone;
        if (fs::read_symlink(entry.path() / "exe", gone) == program) {
            ++count;
        }
    }
    return count;
}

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

// Writes the container: stream i at i * spacing plus an irregular gap, zeros between.
bool WriteContainer(const std::string& path, std::int64_t& dataBytes) {
    const std::vector<std::string> streams = EncodedStreams();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool written = ::ftruncate(fd, kContainerBytes) == 0;
    dataBytes = 0;
    for (std::int32_t i = 0; written && i < kStreams; ++i) {
        const std::string& stream = streams[static_cast<std::size_t>(i) % streams.size()];
        const std::int64_t gap = (std::int64_t{i} * 7919) % 4000;
        written = ::pwrite(fd, stream.data(), stream.size(), i * kStreamSpacing + gap) ==
                  static_cast<ssize_t>(stream.size());
        dataBytes += static_cast<std::int64_t>(stream.size());
    }
    return ::close(fd) == 0 && written;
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

struct Timings {
    std::vector<double> milliseconds;

    void Print(const char* what) {
        if (milliseconds.empty()) {
            return;
        }
        std::sort(milliseconds.begin(), milliseconds.end());
        double sum = 0;
        for (const double value : milliseconds) {
            sum += value;
        }
        std::printf(
            "  %-8s %3zu commands: mean %7.1f ms, median %7.1f ms, best %7.1f ms, worst "
            "%7.1f ms\n",
            what, milliseconds.size(), sum / static_cast<double>(milliseconds.size()),
            milliseconds[milliseconds.size() / 2], milliseconds.front(), milliseconds.back());
    }
};

int Run(int argc, char** argv) {
    fs::path base = fs::temp_directory_path();
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--directory" && i + 1 < argc) {
            base = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--directory DIR]\n", argv[0]);
            return 2;
        }
    }
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);

    // Everything the run makes, the container included, lies in here and is deleted at the end.
    const testsupport::ScratchDirectory scratch(base.string());
    std::printf("working in %s, deleted at the end\n", scratch.Path().c_str());
    const std::string programDir = scratch / "program/";
    const std::string container = scratch / "container.big";
    const fs::path converter = fs::canonical(KESTRIN_SX_PATH);
    std::int64_t dataBytes = 0;
    fs::create_directory(programDir);
    if (!WriteContainer(container, dataBytes) ||
        ::symlink(converter.c_str(), (programDir + "sx.exe").c_str()) != 0) {
        std::perror("cannot prepare the container and the program directory");
        return 1;
    }
    platform::SetProgramDirectory(programDir);
    std::printf("container: %lld bytes (%.1f MiB of stream data in it), %d streams, converter %s\n",
                static_cast<long long>(kContainerBytes), static_cast<double>(dataBytes) / 1048576,
                kStreams, converter.c_str());

    const double rssAtStart = bench::StatusMiB("VmRSS");
    StreamCatalogue catalogue;
    HeadlessScanHost scanHost(container);
    const Clock::time_point scanStart = Clock::now();
    try {
        OpenFile(catalogue, scanHost);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the scan failed: %s\n", error.what());
        return 1;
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
    if (catalogue.StreamCount() == 0) {
        return 1;
    }

    int playedFiles = 0;
    int alerts = 0;
    const testsupport::SoundRequestWatch watch([&](const platform::SoundRecord& record) {
        if (record.name) {
            playedFiles += record.outcome == platform::SoundOutcome::PlayedFile ? 1 : 0;
            alerts += record.outcome == platform::SoundOutcome::PlayedAlert ? 1 : 0;
        }
    });

    LoadHost host(scanHost.rows);
    convert::Playback playback;
    Timings plays;
    Timings converts;
    int failures = 0;
    double rssBefore = 0;
    int fdsBefore = 0;
    int fdsAfterFirst = 0;
    std::vector<std::string> outputs;
    for (int k = 0; k < kCommands; ++k) {
        if (k == 0) {
            rssBefore = bench::StatusMiB("VmRSS");
            fdsBefore = OpenDescriptors();
        }
        host.selected =
            static_cast<std::int32_t>((std::int64_t{k} * 49957) % catalogue.StreamCount());
        const bool play = k % 2 == 0;
        const Clock::time_point start = Clock::now();
        try {
            if (play) {
                playback.PlayStream(catalogue, host);
            } else {
                ConvertStream(catalogue, host);
                outputs.push_back(programDir + host.RowText(host.selected) + ".wav");
            }
        } catch (const platform::Error& error) {
            ++failures;
            std::printf("  command %d (%s of row %d) failed: %s\n", k + 1,
                        play ? "play" : "convert", host.selected, error.what());
        }
        (play ? plays : converts).milliseconds.push_back(Milliseconds(Clock::now() - start));
        if (k == 0) {
            fdsAfterFirst = OpenDescriptors();
        }
    }
    const double rssAfter = bench::StatusMiB("VmRSS");
    const int fdsAfter = OpenDescriptors();

    // Every converter ends on its own; wait for that, within a bound.
    const Clock::time_point waitStart = Clock::now();
    while (ProcessesRunning(converter) > 0 && Clock::now() - waitStart < kConverterEndBound) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double convertersEndedMs = Milliseconds(Clock::now() - waitStart);
    const int leftoverConverters = ProcessesRunning(converter);
    const int leftoverChildren = ChildProcesses();
    int wavsWritten = 0;
    for (const std::string& output : outputs) {
        std::error_code error;
        wavsWritten += fs::file_size(output, error) > 44 ? 1 : 0;
    }
    platform::CloseSoundService();
    const int fdsAfterSoundClosed = OpenDescriptors();

    std::printf("\n%d commands (%zu plays, %zu converts), %d failed:\n", kCommands,
                plays.milliseconds.size(), converts.milliseconds.size(), failures);
    plays.Print("play");
    converts.Print("convert");
    std::printf(
        "  plays that played their WAV: %d, alert sounds: %d; converts whose WAV is "
        "there: %d of %zu\n",
        playedFiles, alerts, wavsWritten, outputs.size());
    std::printf("  failures reported by the commands: %d in a box, %d in the status bar%s%s\n",
                host.failureReports, host.notices,
                host.lastFailure.empty() ? "" : "; last: ", host.lastFailure.c_str());
    std::printf(
        "memory: RSS %.1f MiB before the commands, %.1f MiB after (%+.1f MiB); peak "
        "%.1f MiB\n",
        rssBefore, rssAfter, rssAfter - rssBefore, bench::StatusMiB("VmHWM"));
    std::printf(
        "descriptors: %d before the commands, %d after the first (sound device opened), "
        "%d after all, %d once the sound service closed\n",
        fdsBefore, fdsAfterFirst, fdsAfter, fdsAfterSoundClosed);
    std::printf(
        "processes: converters still running %d (waited %.0f ms for them), child "
        "processes %d\n",
        leftoverConverters, convertersEndedMs, leftoverChildren);

    const bool clean = failures == 0 && host.failureReports == 0 && host.notices == 0 &&
                       leftoverConverters == 0 && leftoverChildren == 0;
    return clean ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kestrin-load-run: %s\n", error.what());
        return 1;
    }
}
