// kestrin-play-benchmark [--rounds N]
//
// Times the play command from its start to its play request, for a 1 MiB stream that lies in
// the middle of a 1 GiB container (sparse, apart from the stream's own bytes), with the
// stand-in converter as sx.exe, which writes its WAV file at once. The real 100 ms pause of the
// wait is included. Prints each round, the median, the best and the worst, the time up to the
// wait's first pause (stop, extraction, delete and launch), the number of pauses, the peak
// memory, and the median against the goal of 150 ms. Nothing is played aloud: SDL runs on its
// dummy driver.

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/ContainerWriter.h"
#include "bench/Figures.h"
#include "bench/Options.h"
#include "bench/Processes.h"
#include "convert/Commands.h"
#include "platform/files/FileRoutines.h"
#include "platform/system/Sound.h"
#include "tests/support/PauseAndSound.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/StandIn.h"

namespace {

using bench::Clock;
using bench::Milliseconds;
using catalogue::StreamCatalogue;
using convert::CommandHost;

constexpr std::int64_t kContainerBytes = std::int64_t{1} << 30;
constexpr std::int32_t kStreamBytes = 1 << 20;
constexpr std::int32_t kStreamStart = 512 * (1 << 20) + 12345;
constexpr double kGoalMs = 150.0;

class BenchmarkHost : public CommandHost {
  public:
    std::int32_t SelectedIndex() override { return 0; }
    std::string RowText(std::int32_t) override { return "container.big1.asf"; }
    void ShowMessage(const std::string& text, const std::string&,
                     platform::MessageBoxIcon) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    void ShowFailure(const std::string& text) override {
        std::fprintf(stderr, "failure: %s\n", text.c_str());
    }
    void ShowStatusNotice(const std::string& text) override {
        std::fprintf(stderr, "notice: %s\n", text.c_str());
    }
    void BeginBusy() override {}
    void EndBusy() override {}
    void ProcessMessages() override {}
};

// The stream's bytes: a start block, varied content, and the end pattern.
std::string MakeStream() {
    std::string stream(kStreamBytes, '\0');
    std::uint32_t state = 12345;
    for (char& byte : stream) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    stream.replace(0, 4, "SCHl");
    stream.replace(stream.size() - 5, 5, std::string("SCEl\x08"));
    return stream;
}

// Writes the container, a hole but for the stream, into the directory and makes the stand-in
// its sx.exe; gives the catalogue of the container.
StreamCatalogue PrepareContainer(const std::string& directory) {
    StreamCatalogue catalogue;
    catalogue.Reset(directory + "container.big");
    catalogue.Add(kStreamStart, kStreamStart + kStreamBytes);
    bench::ContainerWriter out(catalogue.ContainerPath());
    out.SetLength(kContainerBytes);
    out.WriteAt(kStreamStart, MakeStream());
    out.Close();
    if (::symlink(testsupport::StandInPath().c_str(), (directory + "sx.exe").c_str()) != 0) {
        throw std::runtime_error(std::string("cannot prepare the program directory: ") +
                                 std::strerror(errno));
    }
    return catalogue;
}

struct Round {
    double toRequestMs = 0;       // the play request: right after the wait's last probe
    double toSoundStartedMs = 0;  // the sound service has loaded the file and started it
    double toFirstPauseMs = 0;
    int pauses = 0;
    Clock::time_point lastPauseEnd;
};

// The round under way, as the pause and the sound service see it.
struct RoundUnderWay {
    Round round;
    Clock::time_point start;
    std::optional<Clock::time_point> soundStarted;
};

struct Rounds {
    std::vector<Round> measured;
    int failures = 0;
};

// Plays the stream once for each round and prints each round's figures.
Rounds PlayRounds(const StreamCatalogue& catalogue, int count, RoundUnderWay& now) {
    BenchmarkHost host;
    convert::Playback playback;
    Rounds rounds;
    for (int i = 0; i < count; ++i) {
        now.round = Round{};
        now.soundStarted.reset();
        now.start = Clock::now();
        try {
            playback.PlayStream(catalogue, host);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "round %d failed: %s\n", i + 1, error.what());
            ++rounds.failures;
            continue;
        }
        if (!now.soundStarted) {
            std::fprintf(stderr, "round %d made no play request\n", i + 1);
            ++rounds.failures;
            continue;
        }
        Round& round = now.round;
        round.toSoundStartedMs = Milliseconds(*now.soundStarted - now.start);
        // The wait's last probe and the request follow the last pause within microseconds;
        // without a pause the sound service's own work is all that comes after the probe.
        round.toRequestMs = round.pauses > 0 ? Milliseconds(round.lastPauseEnd - now.start)
                                             : round.toSoundStartedMs;
        rounds.measured.push_back(round);
        std::printf(
            "round %2d: play request after %6.1f ms, sound started after %6.1f ms (first pause "
            "after %5.1f ms, %d pauses)\n",
            i + 1, round.toRequestMs, round.toSoundStartedMs, round.toFirstPauseMs, round.pauses);
    }
    return rounds;
}

// The spread of one figure over the rounds.
template <typename Figure>
bench::Spread SpreadOver(const std::vector<Round>& rounds, Figure Round::*figure) {
    std::vector<double> values;
    for (const Round& round : rounds) {
        values.push_back(static_cast<double>(round.*figure));
    }
    return bench::SpreadOf(values);
}

void PrintSummary(const std::vector<Round>& rounds) {
    const bench::Spread request = SpreadOver(rounds, &Round::toRequestMs);
    const bench::Spread started = SpreadOver(rounds, &Round::toSoundStartedMs);
    const bench::Spread beforeWait = SpreadOver(rounds, &Round::toFirstPauseMs);
    const bench::Spread pauses = SpreadOver(rounds, &Round::pauses);
    std::printf("\nplay of a %d KiB stream in a %lld MiB container, %zu rounds:\n",
                kStreamBytes / 1024, static_cast<long long>(kContainerBytes >> 20), rounds.size());
    std::printf("  click to play request: median %.1f ms, best %.1f ms, worst %.1f ms\n",
                request.median, request.lowest, request.highest);
    std::printf("  click to sound started: median %.1f ms, best %.1f ms, worst %.1f ms\n",
                started.median, started.lowest, started.highest);
    std::printf("  before the wait (stop, extract, delete, launch, first probe): median %.1f ms\n",
                beforeWait.median);
    std::printf("  pauses of 100 ms: median %.0f, most %.0f\n", pauses.median, pauses.highest);
    std::printf("  peak memory: %.1f MiB\n", bench::OwnPeakMiB());
    std::printf("  median play request / goal of %.0f ms: %.2f (%s)\n", kGoalMs,
                request.median / kGoalMs, request.median <= kGoalMs ? "met" : "missed");
}

int Run(int rounds) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const testsupport::ScratchDirectory scratch;
    const std::string& directory = scratch.Path();
    const StreamCatalogue catalogue = PrepareContainer(directory);
    platform::SetProgramDirectory(directory);

    // The real pause, with a note of when each one begins.
    RoundUnderWay now;
    const testsupport::ReplacedPause pause([&](std::uint32_t milliseconds) {
        if (now.round.pauses++ == 0) {
            now.round.toFirstPauseMs = Milliseconds(Clock::now() - now.start);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        now.round.lastPauseEnd = Clock::now();
    });
    const testsupport::SoundRequestWatch watch([&](const platform::SoundRecord& record) {
        if (record.name) {
            now.soundStarted = Clock::now();
        }
    });

    const Rounds played = PlayRounds(catalogue, rounds, now);
    platform::CloseSoundService();
    if (played.measured.empty()) {
        return 1;
    }
    PrintSummary(played.measured);
    return played.failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 15;
    bench::Options line("kestrin-play-benchmark");
    line.Count("--rounds", rounds);
    if (!line.Parse(argc, argv)) {
        return line.Usage();
    }
    try {
        return Run(rounds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kestrin-play-benchmark: %s\n", error.what());
        return 1;
    }
}
