#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "convert/Commands.h"
#include "convert/WorkingFolders.h"
#include "platform/files/FileRoutines.h"
#include "platform/system/ExclusiveOpen.h"
#include "tests/support/CommandContainer.h"
#include "tests/support/ControlledPlatform.h"
#include "tests/support/FailureText.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileFaults.h"
#include "tests/support/HeldByOtherProcess.h"
#include "tests/support/RecordingCommandHost.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/ScratchUserFolders.h"
#include "tests/support/StandIn.h"
#include "tests/support/StandInWav.h"
#include "tests/support/WaitUntil.h"

namespace {

using catalogue::StreamCatalogue;
using convert::CommandHost;
using convert::ConvertStream;

using platform::SoundOutcome;
using testsupport::EventLog;
using testsupport::Said;
using Arguments = std::vector<std::string>;

// The commands against a program directory and a container of the test's own, with the
// stand-in converter as sx.exe where a test installs it.
class CommandsTest : public ::testing::Test {
  protected:
    // The last argument 0 keeps any SDL_AUDIODRIVER already set; otherwise SDL's dummy driver lets
    // the sound service open without a real device.
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Row text names the stream in notices and output files, so selecting row 1 gives the
        // output name music.big2.asf.wav.
        host_.rows = {"music.big1.asf", "music.big2.asf"};
        // These older contents act as markers: each test reads them back to show which working
        // files a command replaced and which it left alone.
        testsupport::WriteFile(InProgramDir("temp.asf"), "older stream");
        testsupport::WriteFile(InProgramDir("temp.wav"), "older sound");
        testsupport::WriteFile(InProgramDir("toconvert.asf"), "older stream to convert");
    }

    // Tests compare these paths with the strings the commands log, so they must match them byte
    // for byte.
    std::string InProgramDir(const std::string& name) const { return programDir_ / name; }

    // Lets each pause of the play command's wait last until the converter has finished its
    // output, so that the wait ends on the next probe however fast the machine is. A stand-in
    // in "slow" mode is released first: it cannot finish before the first pause, so the wait
    // surely pauses and passes events at least once.
    void PauseUntilOutputIsComplete(const testsupport::StandIn* slowStandIn = nullptr) {
        // ControlledPlatform runs this after it logs each "pause N", so the hook runs inside the
        // command's wait loop.
        platform_.onPause = [this, slowStandIn] {
            if (slowStandIn != nullptr) {
                slowStandIn->Release();
            }
            // Being able to open temp.wav exclusively is the sign that the converter has closed
            // its finished output.
            testsupport::WaitUntil(
                [&] { return platform::CanOpenExclusively(InProgramDir("temp.wav")); });
        };
    }

    // Lets each pause of the play command's wait last until the converter has ended or its
    // output is complete, so that the wait ends on the next probe however fast the machine is.
    template <class Converter>
    void PauseUntilTheConverterIsDone(const Converter& converter) {
        // The hook keeps only a reference, so the converter must outlive every pause that runs it.
        platform_.onPause = [this, &converter] {
            testsupport::WaitUntil([&] {
                // Ended() covers converters that stop without ever writing temp.wav, which would
                // otherwise keep this wait going until its deadline.
                return converter.Ended() || platform::CanOpenExclusively(InProgramDir("temp.wav"));
            });
        };
    }

    // Counts exact matches only, so "stop" does not match a longer entry that starts with it.
    static std::size_t Count(const EventLog& log, const std::string& event) {
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), event));
    }

    // Everything between the first and the last entry is the wait: pauses and event passes.
    static bool OnlyWaitBetween(const EventLog& log) {
        // The range needs at least two entries; callers assert this first. Each probe of the wait
        // logs a 100 ms pause and then a pass over the window's events.
        return std::all_of(log.begin() + 1, log.end() - 1, [](const std::string& event) {
            return event == "pause 100" || event == "pump";
        });
    }

    testsupport::ScratchDirectory containerDir_;
    testsupport::ScratchDirectory programDir_;
    // It depends on containerDir_ being declared and built before it; StreamBytes(i) gives the
    // exact bytes that extracting stream i must produce.
    testsupport::Container container_ = testsupport::MakeContainer(
        containerDir_ / "music.big", {"first stream body", "the second stream, a longer one"});
    // The log is declared before host_ and platform_, which keep references to it and are built
    // after it.
    EventLog log_;
    testsupport::RecordingCommandHost host_{log_};
    convert::Playback playback_;
    // The commands then treat the scratch directory as the program directory, both for sx.exe and
    // for the working files.
    testsupport::ControlledPlatform platform_{programDir_.Path(), log_};
};

TEST_F(CommandsTest, PlayStopsExtractsDeletesStartsWaitsAndPlaysInThatOrder) {
    testsupport::StandIn standIn(programDir_.Path(), "wav");
    std::string streamAtStop;
    bool oldSoundAtStop = false;
    // A request with no name is the stop; this records the files as they stood at that moment.
    platform_.onSound = [&](const platform::SoundRecord& record) {
        if (!record.name) {
            streamAtStop = testsupport::ReadFile(InProgramDir("temp.asf"));
            oldSoundAtStop = testsupport::ReadFile(InProgramDir("temp.wav")) == "older sound";
        }
    };
    PauseUntilOutputIsComplete();

    // selected is 0 by default, so this plays row 0, music.big1.asf.
    playback_.PlayStream(container_.catalogue, host_);

    // Guards OnlyWaitBetween, which reads from begin()+1 to end()-1.
    ASSERT_GE(log_.size(), 2u);
    EXPECT_EQ(log_.front(), "stop");
    EXPECT_EQ(log_.back(), "play " + InProgramDir("temp.wav"));
    EXPECT_TRUE(OnlyWaitBetween(log_));
    EXPECT_EQ(streamAtStop, "older stream") << "the sound stops before the extraction";
    EXPECT_TRUE(oldSoundAtStop);
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.asf")), container_.StreamBytes(0));
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.wav")),
              testsupport::StandInWavFor(container_.StreamBytes(0)));
    EXPECT_EQ(platform_.outcomes, std::vector{SoundOutcome::PlayedFile});
    // Play must not touch the convert command's input file.
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("toconvert.asf")), "older stream to convert");

    ASSERT_TRUE(standIn.WaitForRuns(1));
    const auto run = standIn.Runs().at(0);
    EXPECT_FALSE(run.outputExisted) << "the older temp.wav is deleted before the launch";
    // The arguments are bare names because the converter runs inside the program directory.
    EXPECT_EQ(run.arguments, (Arguments{"-wave", "temp.asf", "-=temp.wav"}));
    // A process's working directory is reported without a trailing slash, unlike Path().
    EXPECT_EQ(run.workingDirectory, testsupport::WithoutTrailingSlash(programDir_.Path()));
}

// Waits, at the first pause, until the fault converter in "hang" mode holds its output open.
void AwaitHungConverter(const testsupport::FaultConverter& converter, const std::string& output) {
    // A failed ASSERT here returns only from this helper; the test body then goes on and fails on
    // its own checks.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return converter.Pids().size() == 1; }));
    // Once the hung converter holds temp.wav open, no later probe can open it exclusively, so the
    // play must run to its deadline.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return platform::IsOpenElsewhere(output); }));
}

// A converter that never closes its output runs the wait to its limit: 100 probes of 100 ms each
// make up the 10 seconds.
TEST_F(CommandsTest, PlayGivesUpOnAConverterThatNeverFinishesSaysSoAndEndsIt) {
    testsupport::FaultConverter converter(programDir_.Path(), "hang");
    bool awaited = false;
    platform_.onPause = [&] {
        // std::exchange returns the old value, so only the first pause waits for the converter.
        if (!std::exchange(awaited, true)) {
            AwaitHungConverter(converter, InProgramDir("temp.wav"));
        }
    };

    playback_.PlayStream(container_.catalogue, host_);

    EventLog expected = {"stop"};
    // Each of the first 100 pauses is followed by an event pass; the 101st pause ends the wait,
    // and no pass follows it.
    for (int pause = 1; pause <= 101; ++pause) {
        expected.push_back("pause 100");
        if (pause <= 100) {
            expected.push_back("pump");
        }
    }
    expected.push_back("play " + InProgramDir("temp.wav"));
    // The notice comes after the play request, so the alert sounds first.
    expected.push_back(
        "notice: Cannot play \"music.big1.asf\": sx.exe did not finish within 10 seconds");
    EXPECT_EQ(log_, expected);
    // The converter holds an empty output open: the sound service sounds its alert instead.
    EXPECT_EQ(platform_.outcomes, std::vector{SoundOutcome::PlayedAlert});
    ASSERT_EQ(converter.Pids().size(), 1u);
    EXPECT_TRUE(converter.Ended()) << "the converter is ended when the play gives up on it";
}

TEST_F(CommandsTest, PlayWithTheConverterMissingHasExtractedAndDeletedBeforeTheMessage) {
    std::string streamAtMessage;
    bool soundAtMessage = true;
    // The message shows while the command waits for it, so this records the files as they are when
    // the user sees it.
    host_.onMessage = [&](const std::string&) {
        streamAtMessage = testsupport::ReadFile(InProgramDir("temp.asf"));
        soundAtMessage = testsupport::Exists(InProgramDir("temp.wav"));
    };

    playback_.PlayStream(container_.catalogue, host_);

    // The exact log: besides the stop, the only effect is the error box (caption Error, flags 48);
    // there is no pause and no play.
    EXPECT_EQ(log_, (EventLog{"stop", "message Error 48: Can not find sx.exe"}));
    EXPECT_EQ(streamAtMessage, container_.StreamBytes(0));
    // temp.wav was deleted before the launch failed.
    EXPECT_FALSE(soundAtMessage);
}

TEST_F(CommandsTest, PlayWhoseExtractionFailsHasStoppedTheSoundAndTouchedNothing) {
    testsupport::StandIn standIn(programDir_.Path(), "wav");
    // With the container gone, extraction is the first step to fail.
    std::filesystem::remove(container_.path);

    EXPECT_EQ(testsupport::FailureText([&] { playback_.PlayStream(container_.catalogue, host_); }),
              "Cannot open file \"" + container_.path + "\". No such file or directory");

    // The sound was stopped before the failed extraction; nothing else happened.
    EXPECT_EQ(log_, EventLog{"stop"});
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.asf")), "older stream");
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.wav")), "older sound");
    // The converter is never started when extraction fails.
    EXPECT_TRUE(standIn.Runs().empty());
}

TEST_F(CommandsTest, SecondPlayDuringTheWaitRunsToItsEndBeforeTheFirstGoesOn) {
    testsupport::StandIn standIn(programDir_.Path(), "slow");
    // Releasing at the first pause means the outer play surely waits at least once and passes
    // events.
    PauseUntilOutputIsComplete(&standIn);
    bool secondStarted = false;
    // The first pass over events starts a nested play of row 1. The flag keeps the nested play's
    // own event passes from starting another one.
    host_.onPump = [&] {
        if (!secondStarted) {
            secondStarted = true;
            host_.selected = 1;
            // The nested play runs to its end inside this event pass, before the outer wait probes
            // again.
            playback_.PlayStream(container_.catalogue, host_);
        }
    };

    playback_.PlayStream(container_.catalogue, host_);

    // stop, wait..., [stop, wait..., play], wait..., play
    const std::string play = "play " + InProgramDir("temp.wav");
    ASSERT_EQ(Count(log_, "stop"), 2u);
    ASSERT_EQ(Count(log_, play), 2u);
    // The search starts after the first entry to skip the outer play's own stop.
    const auto secondStop = std::find(log_.begin() + 1, log_.end(), "stop");
    const auto firstPlay = std::find(log_.begin(), log_.end(), play);
    // The nested play began during an event pass of the outer wait.
    EXPECT_EQ(*(secondStop - 1), "pump");
    // The nested play finished completely before the outer play reached its own play request.
    EXPECT_LT(secondStop, firstPlay);
    EXPECT_EQ(log_.back(), play);
    // The second play replaced both files; the first then plays what is there.
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.asf")), container_.StreamBytes(1));
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.wav")),
              testsupport::StandInWavFor(container_.StreamBytes(1)));
    ASSERT_TRUE(standIn.WaitForRuns(2));
    // The nested play deleted the first converter's output before it launched its own converter.
    EXPECT_FALSE(standIn.Runs().at(1).outputExisted);
}

TEST_F(CommandsTest, StopDuringTheWaitCancelsThePlayAndEndsTheConverter) {
    testsupport::FaultConverter converter(programDir_.Path(), "hang");
    host_.onPump = [&] {
        // Clearing the hook first makes this body run only once, even when later passes happen.
        host_.onPump = nullptr;
        AwaitHungConverter(converter, InProgramDir("temp.wav"));
        // Stopping the sound during the wait cancels this play.
        playback_.StopSound();
    };

    playback_.PlayStream(container_.catalogue, host_);

    // After the cancel there is no further pause, no play and no notice; the final stop is
    // StopSound's own.
    EXPECT_EQ(log_, (EventLog{"stop", "pause 100", "pump", "stop"}));
    EXPECT_TRUE(platform_.outcomes.empty());
    ASSERT_EQ(converter.Pids().size(), 1u);
    // A cancelled play also ends the converter that it launched.
    EXPECT_TRUE(converter.Ended());
}

TEST_F(CommandsTest, StopCancelsEveryPlayThatWaitsAndTheNextPlayIsNotCancelled) {
    testsupport::StandIn standIn(programDir_.Path(), "slow");
    int pumps = 0;
    host_.onPump = [&] {
        ++pumps;
        // The first pass starts a nested play. That play's first pass becomes pumps == 2, so
        // StopSound runs while both plays are waiting.
        if (pumps == 1) {
            host_.selected = 1;
            playback_.PlayStream(container_.catalogue, host_);  // nested: its first pump stops both
        } else if (pumps == 2) {
            playback_.StopSound();
        }
    };

    playback_.PlayStream(container_.catalogue, host_);

    // Three stops: one from each play, plus StopSound.
    EXPECT_EQ(Count(log_, "stop"), 3u);
    // Neither cancelled play asks for a sound or reports anything.
    EXPECT_TRUE(platform_.outcomes.empty());
    EXPECT_TRUE(Said(log_).empty());
    standIn.Release();
    host_.onPump = nullptr;
    // Only the next converter counts for the pauses.
    std::filesystem::remove(InProgramDir("standin.pid"));
    PauseUntilTheConverterIsDone(standIn);
    // Clears the log, so the checks below see only the third play.
    log_.clear();

    // An earlier StopSound does not cancel a play that starts after it.
    playback_.PlayStream(container_.catalogue, host_);

    EXPECT_EQ(log_.back(), "play " + InProgramDir("temp.wav"));
    EXPECT_EQ(platform_.outcomes, std::vector{SoundOutcome::PlayedFile});
}

TEST_F(CommandsTest, ConvertWaitsForTheConverterWithTheBusyPointerThenSaysWhere) {
    testsupport::StandIn standIn(programDir_.Path(), "slow");
    // Row 1 gives the output name music.big2.asf.wav.
    host_.selected = 1;
    const std::string output = InProgramDir("music.big2.asf.wav");
    std::string outputAtMessage;
    // Releasing at the first event pass means the convert surely waits and passes events before
    // the converter finishes.
    host_.onPump = [&] { standIn.Release(); };
    host_.onMessage = [&](const std::string&) { outputAtMessage = testsupport::ReadFile(output); };

    // ConvertStream takes no Playback: convert keeps no state between calls.
    ConvertStream(container_.catalogue, host_);

    // The window's events are handled during the wait, under the busy pointer.
    ASSERT_GE(log_.size(), 4u);
    // The busy pointer is set before the first event pass and cleared before the message.
    EXPECT_EQ(log_.front(), "busy");
    EXPECT_EQ(log_[1], "pump");
    EXPECT_EQ(log_[log_.size() - 2], "not busy");
    // Caption Information with flags 64, naming the full output path.
    EXPECT_EQ(log_.back(), "message Information 64: File was saved to: " + output);
    // The message appears only after the output is complete.
    EXPECT_EQ(outputAtMessage, testsupport::StandInWavFor(container_.StreamBytes(1)));
    EXPECT_TRUE(standIn.Ended());
    // Convert uses toconvert.asf as its input and leaves play's temp files alone.
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("toconvert.asf")), container_.StreamBytes(1));
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.asf")), "older stream");
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.wav")), "older sound");

    const auto run = standIn.Runs().at(0);
    // Unlike play, convert passes full paths to the converter.
    EXPECT_EQ(run.arguments, (Arguments{"-wave", InProgramDir("toconvert.asf"), "-=" + output}));
    // The converter runs in the test process's current directory, not in the program directory.
    EXPECT_EQ(run.workingDirectory, testsupport::CurrentDirectory());
}

// A convert waits for its converter however long it takes; the user's other commands run
// meanwhile, and a converter that is ended from outside is reported as such.
TEST_F(CommandsTest, ConvertWaitsForAConverterThatHangsUntilItIsEnded) {
    testsupport::FaultConverter converter(programDir_.Path(), "hang");
    int pumps = 0;
    host_.onPump = [&] {
        ++pumps;
        if (pumps == 1) {
            // StopSound does not cancel a convert; the wait goes on.
            playback_.StopSound();
        } else if (pumps == 2) {
            // Waits until the fault converter has recorded its pid before killing it.
            ASSERT_TRUE(testsupport::WaitUntil([&] { return converter.Pids().size() == 1; }));
            ::kill(converter.Pids()[0], SIGKILL);
        }
    };

    ConvertStream(container_.catalogue, host_);

    // At least two event passes show that the convert kept waiting after StopSound.
    EXPECT_GE(pumps, 2);
    // Killing with SIGKILL is reported with the signal's name and number.
    EXPECT_EQ(Said(log_), EventLog{"failure box: Cannot convert \"music.big1.asf\": sx.exe "
                                   "crashed (Killed, signal 9)"});
    // The only stop is StopSound's; convert itself never stops the sound.
    EXPECT_EQ(Count(log_, "stop"), 1u);
    // The failure report is the last thing the convert does.
    EXPECT_EQ(log_.back(), Said(log_).back());
}

TEST_F(CommandsTest, ConvertTwiceStartsTheConverterTwiceOnTheSameOutput) {
    testsupport::StandIn standIn(programDir_.Path(), "wav");

    ConvertStream(container_.catalogue, host_);
    ConvertStream(container_.catalogue, host_);

    const std::string message =
        "message Information 64: File was saved to: " + InProgramDir("music.big1.asf.wav");
    EXPECT_EQ(Said(log_), (EventLog{message, message}));
    const auto runs = standIn.Runs();
    EXPECT_EQ(runs.at(0).arguments, runs.at(1).arguments);
    // Convert does not delete an older output, unlike play's temp.wav; the converter finds it in
    // place.
    EXPECT_TRUE(runs.at(1).outputExisted) << "the older output is left for the converter";
}

TEST_F(CommandsTest, ConvertWithTheConverterMissingOnlyExtractsAndSaysSo) {
    ConvertStream(container_.catalogue, host_);

    // The exact log: there is no busy pointer when the converter cannot be found.
    EXPECT_EQ(log_, EventLog{"message Error 48: Can not find sx.exe"});
    // The input was still extracted before the converter was looked for.
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("toconvert.asf")), container_.StreamBytes(0));
}

TEST_F(CommandsTest, ConvertOutputNamedAfterARowWithQuotesLandsExactlyThere) {
    testsupport::StandIn standIn(programDir_.Path(), "wav");
    // A row with quotes, a backslash, text that looks like an argument and non-ASCII bytes checks
    // that the output name reaches the converter as one argument.
    const std::string row = "say \"hi\" -=\"x\\\" m\xC3\xBAsica.big1.asf";
    host_.rows = {row};

    ConvertStream(container_.catalogue, host_);

    // The output is named with the row text plus ".wav", byte for byte.
    const std::string output = InProgramDir(row + ".wav");
    EXPECT_EQ(testsupport::ReadFile(output), testsupport::StandInWavFor(container_.StreamBytes(0)));
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(programDir_.Path())) {
        names.insert(entry.path().filename().string());
    }
    // No stray file appears, so no part of the row was taken as a separate name.
    EXPECT_EQ(names,
              (std::set<std::string>{"sx.exe", "standin.mode", "standin.log", "standin.pid",
                                     "temp.asf", "temp.wav", "toconvert.asf", row + ".wav"}));
}

// What each kind of converter leads to: the play's notice and sound, and the convert's box.
struct OutcomeCase {
    const char* name;
    // Installs sx.exe in the program directory and gives what tells when it has ended.
    std::function<std::function<bool()>(const std::string& programDir)> install;
    // Uses the short name that play passes to the converter, e.g. "temp.wav".
    std::string reason;  // after Cannot play "<row>": ; empty when it plays
    // The single sound request that play is expected to make.
    SoundOutcome sound;
    // After Cannot convert "<row>": , with <dir> for the program directory; empty when it
    // converts.
    std::string convertReason;

    // Gives each case a readable name in gtest output.
    friend void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }
};

std::function<std::function<bool()>(const std::string&)> StandInIn(const char* mode) {
    return [mode](const std::string& dir) {
        auto standIn = std::make_shared<testsupport::StandIn>(dir, mode);
        return [standIn] { return standIn->Ended(); };
    };
}

std::function<std::function<bool()>(const std::string&)> FaultConverterIn(const char* mode) {
    return [mode](const std::string& dir) {
        auto converter = std::make_shared<testsupport::FaultConverter>(dir, mode);
        return [converter] { return converter->Ended(); };
    };
}

// A file sx.exe that the system refuses to run, which has ended as soon as it is there.
std::function<std::function<bool()>(const std::string&)> Unstartable(const char* content,
                                                                     mode_t mode) {
    return [content, mode](const std::string& dir) {
        testsupport::WriteFile(dir + "sx.exe", content);
        ::chmod((dir + "sx.exe").c_str(), mode);
        // Nothing ever runs, so the converter counts as ended from the start.
        return [] { return true; };
    };
}

class ConverterOutcomeTest : public CommandsTest,
                             public ::testing::WithParamInterface<OutcomeCase> {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        // An older output of the convert command, which must not pass for a new one.
        testsupport::WriteFile(InProgramDir("music.big1.asf.wav"), "older conversion");
        const auto ended = GetParam().install(programDir_.Path());
        // The hook copies ended, keeping the installed converter alive for the rest of the
        // fixture.
        platform_.onPause = [this, ended] {
            testsupport::WaitUntil(
                [&] { return ended() || platform::CanOpenExclusively(InProgramDir("temp.wav")); });
        };
    }
};

TEST_P(ConverterOutcomeTest, PlayTellsAtOnceWhyNothingPlays) {
    playback_.PlayStream(container_.catalogue, host_);

    // The converter has ended by the time the first pause returns, so the wait stops at the next
    // probe.
    EXPECT_LE(Count(log_, "pause 100"), 1u)
        << "the wait ends at the probe after the converter's end";
    const std::string& reason = GetParam().reason;
    EXPECT_EQ(Said(log_), reason.empty()
                              ? EventLog{}
                              : EventLog{"notice: Cannot play \"music.big1.asf\": " + reason});
    // Play makes exactly one sound request, whichever converter is installed.
    EXPECT_EQ(platform_.outcomes, std::vector{GetParam().sound});
}

TEST_P(ConverterOutcomeTest, PlayNamesItsRowToTheWindowOnlyWhenTheFileItselfPlays) {
    playback_.PlayStream(container_.catalogue, host_);

    // The window learns the playing row only for a real play, never for an alert.
    EXPECT_EQ(host_.playing, GetParam().sound == SoundOutcome::PlayedFile
                                 ? std::vector<std::string>{"music.big1.asf"}
                                 : std::vector<std::string>{});
}

TEST_P(ConverterOutcomeTest, ConvertSaysWhereOnlyWhenTheConverterSucceeded) {
    ConvertStream(container_.catalogue, host_);

    const std::string output = InProgramDir("music.big1.asf.wav");
    std::string reason = GetParam().convertReason;
    // Turns "<dir>music.big1.asf.wav" into a full path; Path() already ends in a slash.
    if (const auto at = reason.find("<dir>"); at != std::string::npos) {
        reason.replace(at, 5, programDir_.Path());
    }
    EXPECT_EQ(Said(log_),
              reason.empty()
                  ? EventLog{"message Information 64: File was saved to: " + output}
                  : EventLog{"failure box: Cannot convert \"music.big1.asf\": " + reason});
    // The report (box or message) is the convert's last entry.
    EXPECT_EQ(log_.back(), Said(log_).back());
}

INSTANTIATE_TEST_SUITE_P(
    Converters, ConverterOutcomeTest,
    ::testing::Values(
        OutcomeCase{"ExitsWithZeroAndWritesTheFile", StandInIn("wav"), "", SoundOutcome::PlayedFile,
                    ""},
        OutcomeCase{"ExitsWithOneAndAMessage", StandInIn("fail"), testsupport::kStandInFailure,
                    SoundOutcome::PlayedAlert, testsupport::kStandInFailure},
        OutcomeCase{"ExitsWithOneSilently", StandInIn("mute"), "sx.exe failed with exit status 1",
                    SoundOutcome::PlayedAlert, "sx.exe failed with exit status 1"},
        OutcomeCase{"ExitsWithZeroWithoutWriting", StandInIn("exit"),
                    "sx.exe finished without writing \"temp.wav\"", SoundOutcome::PlayedAlert,
                    "sx.exe finished without writing \"<dir>music.big1.asf.wav\""},
        OutcomeCase{"CannotBeStarted", Unstartable("#!/bin/sh\n", 0644),
                    "sx.exe could not be started: Permission denied", SoundOutcome::PlayedAlert,
                    "sx.exe could not be started: Permission denied"},
        OutcomeCase{"IsNoProgram", Unstartable("MZ this is no program here", 0755),
                    "sx.exe could not be started: Exec format error", SoundOutcome::PlayedAlert,
                    "sx.exe could not be started: Exec format error"},
        OutcomeCase{"Crashes", FaultConverterIn("crash"), "sx.exe crashed (Aborted, signal 6)",
                    SoundOutcome::PlayedAlert, "sx.exe crashed (Aborted, signal 6)"},
        OutcomeCase{"WritesAnUnplayableWav", FaultConverterIn("badwav"),
                    "temp.wav cannot be played: Unknown WAVE format tag: 0x1234",
                    SoundOutcome::PlayedAlert, ""}),
    [](const ::testing::TestParamInfo<OutcomeCase>& row) { return std::string(row.param.name); });

// The sound system's own reason reaches the notice.
TEST_F(CommandsTest, PlayWithoutASoundDeviceSaysSoWithTheSoundSystemsReason) {
    testsupport::StandIn standIn(programDir_.Path(), "wav");
    PauseUntilTheConverterIsDone(standIn);
    // Closes the service so that this play reopens it under the bad driver.
    platform::CloseSoundService();
    const char* driver = ::getenv("SDL_AUDIODRIVER");
    // Saves the driver setting; the empty string stands for unset.
    const std::string savedDriver = driver != nullptr ? driver : "";
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);

    playback_.PlayStream(container_.catalogue, host_);

    // Closing and restoring lets later tests reopen the service with the original driver.
    platform::CloseSoundService();
    ::setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
    EXPECT_EQ(Said(log_), EventLog{"notice: Cannot play \"music.big1.asf\": no sound device: "
                                   "Audio target 'no-such-driver' not available"});
    // NoDevice rather than an alert, since there is no device to sound one on.
    EXPECT_EQ(platform_.outcomes, std::vector{SoundOutcome::NoDevice});
}

// --- A program directory that takes no files: the user's own folders -------------------------

class UserFoldersTest : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        // Starts each test from empty player folders under the scratch user folders.
        testsupport::ClearPlayerFolders(user_);
        // The program directory refuses new files, so the commands must fall back to the user's
        // folders.
        testsupport::faults::RefuseNewFilesIn(programDir_.Path());
        programBefore_ = Names(programDir_.Path());
    }
    // Removes the fault so that later tests can create files again.
    void TearDown() override { testsupport::faults::ClearAll(); }

    static std::set<std::string> Names(const std::string& directory) {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // What the program directory held before the command, with the stand-in's own files.
    std::set<std::string> ProgramDirWithStandIn() const {
        auto names = programBefore_;
        names.insert({"sx.exe", "standin.mode", "standin.log", "standin.pid"});
        return names;
    }

    const testsupport::UserFolders& user_ = testsupport::ScratchUserFolders();
    std::set<std::string> programBefore_;
};

TEST_F(UserFoldersTest, PlayWorksInTheCacheFolderWithTheConverterFromTheProgramDirectory) {
    testsupport::StandIn standIn(programDir_.Path(), "wav");
    // The temporary folder is "kestrin/" inside the user cache.
    const std::string cache = user_.cache + "kestrin/";
    platform_.onPause = [&] {
        testsupport::WaitUntil([&] { return platform::CanOpenExclusively(cache + "temp.wav"); });
    };

    playback_.PlayStream(container_.catalogue, host_);

    EXPECT_EQ(log_.back(), "play " + cache + "temp.wav");
    EXPECT_EQ(platform_.outcomes, std::vector{SoundOutcome::PlayedFile});
    EXPECT_EQ(testsupport::ReadFile(cache + "temp.asf"), container_.StreamBytes(0));
    EXPECT_EQ(testsupport::ReadFile(cache + "temp.wav"),
              testsupport::StandInWavFor(container_.StreamBytes(0)));
    // The command creates the cache folder with owner-only permissions.
    EXPECT_EQ(std::filesystem::status(cache).permissions(), std::filesystem::perms::owner_all);
    ASSERT_TRUE(standIn.WaitForRuns(1));
    EXPECT_EQ(standIn.Runs().at(0).arguments, (Arguments{"-wave", "temp.asf", "-=temp.wav"}));
    // Play runs the converter inside the cache folder, so the arguments stay bare names.
    EXPECT_EQ(standIn.Runs().at(0).workingDirectory, testsupport::WithoutTrailingSlash(cache));
    // The refused program directory gains nothing from the command.
    EXPECT_EQ(Names(programDir_.Path()), ProgramDirWithStandIn());
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.asf")), "older stream");
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.wav")), "older sound");
}

TEST_F(UserFoldersTest, ConvertWritesIntoKestrinInTheMusicFolderAndSaysSo) {
    testsupport::StandIn standIn(programDir_.Path(), "wav");
    host_.selected = 1;

    ConvertStream(container_.catalogue, host_);

    const std::string input = user_.cache + "kestrin/toconvert.asf";
    // The output goes to "Kestrin/" in the music folder, while the input sits in the cache folder.
    const std::string output = user_.music + "Kestrin/music.big2.asf.wav";
    EXPECT_EQ(Said(log_), EventLog{"message Information 64: File was saved to: " + output});
    ASSERT_TRUE(standIn.WaitForRuns(1));
    // The converter comes from the program directory even though its input and output do not.
    EXPECT_EQ(standIn.Runs().at(0).arguments, (Arguments{"-wave", input, "-=" + output}));
    EXPECT_EQ(testsupport::ReadFile(input), container_.StreamBytes(1));
    EXPECT_EQ(testsupport::ReadFile(output), testsupport::StandInWavFor(container_.StreamBytes(1)));
    EXPECT_EQ(Names(programDir_.Path()), ProgramDirWithStandIn());
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("toconvert.asf")), "older stream to convert");
}

// --- An installed player: the user's own folders, whoever runs it -----------------------------

// A program folder laid out under a scratch folder, and whether the test makes it refuse files.
struct ProgramFolderCase {
    const char* name;
    // Returns the program folder with a trailing slash, as the expectations compare strings.
    std::function<std::string(const std::string& root)> layOut;  // gives the program folder
    // When true, the test makes the folder refuse new files.
    bool unwritable;
    // Expectation: true when temporary and output should go to the user's folders.
    bool usersFolders;

    friend void PrintTo(const ProgramFolderCase& c, std::ostream* os) { *os << c.name; }
};

// The programs in <root>/lib/kestrin/, with <root>/bin/kestrin as launcher gives it.
std::string InstalledUnder(const std::string& root,
                           const std::function<void(const std::string&)>& launcher) {
    std::filesystem::create_directories(root + "lib/kestrin");
    std::filesystem::create_directories(root + "bin");
    // Both programs go into lib/kestrin/; the launcher decides whether this counts as an install.
    testsupport::WriteFile(root + "lib/kestrin/kestrin", "player");
    testsupport::WriteFile(root + "lib/kestrin/sx.exe", "converter");
    launcher(root + "bin/kestrin");
    return root + "lib/kestrin/";
}

// Adapts a launcher maker to the layOut signature.
std::function<std::string(const std::string&)> InstalledWithLauncher(
    std::function<void(const std::string&)> launcher) {
    return [launcher](const std::string& root) { return InstalledUnder(root, launcher); };
}

void LinkTo(const std::filesystem::path& target, const std::string& launcher) {
    // The target is stored as given, so a relative target resolves against bin/.
    std::filesystem::create_symlink(target, launcher);
}

// Only folder choice is tested here, so the full commands fixture is not needed.
class ProgramFolderTest : public ::testing::TestWithParam<ProgramFolderCase> {
  protected:
    void TearDown() override {
        testsupport::faults::ClearAll();
        // Undoes the program directory set by the test.
        platform::SetProgramDirectory("");
    }

    const testsupport::UserFolders& user_ = testsupport::ScratchUserFolders();
    testsupport::ScratchDirectory root_;
};

TEST_P(ProgramFolderTest, HoldsTheWorkingFilesOnlyWhenItIsNoInstallAndTakesFiles) {
    const std::string program = GetParam().layOut(root_.Path());
    platform::SetProgramDirectory(program);
    if (GetParam().unwritable) {
        testsupport::faults::RefuseNewFilesIn(program);
    }

    // Chooses the folders from the program directory and its surroundings, without running a
    // command.
    const convert::WorkingFolders folders = convert::ChooseWorkingFolders();

    // sx.exe is always looked for in the program folder, in every case.
    EXPECT_EQ(folders.converter, program);
    if (GetParam().usersFolders) {
        EXPECT_EQ(folders.temporary, user_.cache + "kestrin/");
        EXPECT_EQ(folders.output, user_.music + "Kestrin/");
    } else {
        EXPECT_EQ(folders.temporary, program);
        EXPECT_EQ(folders.output, program);
    }
}

// Only a bin/kestrin link that resolves to lib/kestrin/kestrin counts as an install. A missing
// launcher, a copy, or a link to another player does not. An own folder moves to the user's
// folders only when it refuses files.
INSTANTIATE_TEST_SUITE_P(
    Commands, ProgramFolderTest,
    ::testing::Values(
        ProgramFolderCase{"BuildFolder",
                          [](const std::string& root) {
                              std::filesystem::create_directories(root + "build/bin");
                              testsupport::WriteFile(root + "build/bin/kestrin", "player");
                              // A build tree is no install, so it keeps the working files.
                              return root + "build/bin/";
                          },
                          false, false},
        ProgramFolderCase{"FolderOfItsOwn", [](const std::string& root) { return root; }, false,
                          false},
        ProgramFolderCase{"FolderOfItsOwnThatTakesNoFiles",
                          [](const std::string& root) { return root; }, true, true},
        // The prefix is writable here, as /usr is for root and ~/.local for its user.
        ProgramFolderCase{"Installed", InstalledWithLauncher([](const std::string& launcher) {
                              LinkTo("../lib/kestrin/kestrin", launcher);
                          }),
                          false, true},
        ProgramFolderCase{"InstalledWithAnAbsoluteLink",
                          InstalledWithLauncher([](const std::string& launcher) {
                              // The absolute target is the root's lib/kestrin/kestrin; it resolves
                              // to the same place as the relative one.
                              LinkTo(std::filesystem::path(launcher).parent_path().parent_path() /
                                         "lib/kestrin/kestrin",
                                     launcher);
                          }),
                          false, true},
        ProgramFolderCase{"InstalledUnderAPrefixThatTakesNoFiles",
                          InstalledWithLauncher([](const std::string& launcher) {
                              LinkTo("../lib/kestrin/kestrin", launcher);
                          }),
                          true, true},
        ProgramFolderCase{"NamedLikeAnInstallWithoutALauncher",
                          InstalledWithLauncher([](const std::string&) {}), false, false},
        ProgramFolderCase{"NamedLikeAnInstallWithACopyForALauncher",
                          InstalledWithLauncher([](const std::string& launcher) {
                              // A plain copy, not a link, so it does not lead back to the program
                              // folder.
                              testsupport::WriteFile(launcher, "player");
                          }),
                          false, false},
        ProgramFolderCase{"NamedLikeAnInstallWithALauncherToAnotherPlayer",
                          InstalledWithLauncher([](const std::string& launcher) {
                              testsupport::WriteFile(launcher + "-other", "player");
                              // A link that resolves to bin/kestrin-other, which is not the player
                              // in lib/kestrin.
                              LinkTo("kestrin-other", launcher);
                          }),
                          false, false}),
    [](const ::testing::TestParamInfo<ProgramFolderCase>& row) {
        return std::string(row.param.name);
    });

// --- Two players in one folder -----------------------------------------------------------------

// The play command of a window of its own, for the tables that run either command.
void PlayStream(const StreamCatalogue& catalogue, CommandHost& host) {
    // A fresh Playback per call, matching ConvertStream's signature so that one table can hold
    // either command.
    convert::Playback playback;
    playback.PlayStream(catalogue, host);
}

struct OtherPlayerCase {
    const char* name;
    std::function<void(const StreamCatalogue&, CommandHost&)> command;
    // The first working file the command tries to create.
    const char* target;
    // The exact log that is expected before the refusal.
    EventLog log;

    friend void PrintTo(const OtherPlayerCase& c, std::ostream* os) { *os << c.name; }
};

class OtherPlayerTest : public CommandsTest,
                        public ::testing::WithParamInterface<OtherPlayerCase> {};

TEST_P(OtherPlayerTest, IsRefusedAsBusyWithoutTouchingAFileOfTheOther) {
    testsupport::StandIn standIn(programDir_.Path(), "wav");
    // Another process holds the program directory open the way a running player would.
    testsupport::HeldByOtherProcess otherPlayer(programDir_.Path(), O_RDONLY | O_DIRECTORY, true);

    EXPECT_EQ(
        testsupport::FailureText([&] { GetParam().command(container_.catalogue, host_); }),
        "Cannot create file \"" + InProgramDir(GetParam().target) + "\". Device or resource busy");

    // Play has already stopped the sound before it is refused; convert logs nothing.
    EXPECT_EQ(log_, GetParam().log);
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.asf")), "older stream");
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.wav")), "older sound");
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("toconvert.asf")), "older stream to convert");
    EXPECT_TRUE(standIn.Runs().empty());

    // Once the other player is done, the folder is this one's.
    otherPlayer.Release();
    log_.clear();
    PauseUntilTheConverterIsDone(standIn);
    GetParam().command(container_.catalogue, host_);
    // The converter now starts, so the earlier refusal came from the held folder alone.
    EXPECT_TRUE(standIn.WaitForRuns(1));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, OtherPlayerTest,
    ::testing::Values(OtherPlayerCase{"Play", PlayStream, "temp.asf", {"stop"}},
                      OtherPlayerCase{"Convert", ConvertStream, "toconvert.asf", {}}),
    [](const ::testing::TestParamInfo<OtherPlayerCase>& row) {
        return std::string(row.param.name);
    });

struct NoRowCase {
    const char* name;
    std::function<void(const StreamCatalogue&, CommandHost&)> command;

    friend void PrintTo(const NoRowCase& c, std::ostream* os) { *os << c.name; }
};

class NoRowSelectedTest : public CommandsTest, public ::testing::WithParamInterface<NoRowCase> {};

TEST_P(NoRowSelectedTest, DoesNothingAtAll) {
    testsupport::StandIn standIn(programDir_.Path(), "wav");
    // -1 means no row is selected.
    host_.selected = -1;

    GetParam().command(container_.catalogue, host_);

    // With no row selected, play does not even stop the sound.
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.asf")), "older stream");
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.wav")), "older sound");
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("toconvert.asf")), "older stream to convert");
    // No convert output is created.
    EXPECT_FALSE(testsupport::Exists(InProgramDir("music.big1.asf.wav")));
    EXPECT_TRUE(standIn.Runs().empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, NoRowSelectedTest,
                         ::testing::Values(NoRowCase{"Play", PlayStream},
                                           NoRowCase{"Convert", ConvertStream}),
                         [](const ::testing::TestParamInfo<NoRowCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace

namespace {

// Rows of a folder's files: each stream is copied from its own file, and a converted row of a
// subfolder lands in the same subfolder of the output folder.
TEST_F(CommandsTest, RowsOfAFoldersFilesComeFromTheirOwnFilesIntoTheirOwnSubfolders) {
    testsupport::StandIn standIn(programDir_.Path(), "wav");
    // A folder of its own inside the container directory, with nested subfolders.
    const std::string tree = containerDir_ / "tree/";
    std::filesystem::create_directories(tree + "sub/deeper");
    // The stream starts at offset 2 and runs 14 bytes, ending at 16; the "--" filler is not part
    // of it.
    testsupport::WriteFile(tree + "top.big", "..SCHl top SCEl\x08");
    // With four bytes of filler, the stream spans offsets 4 to 18.
    testsupport::WriteFile(tree + "sub/deeper/low.big", "----SCHl low SCEl\x08");
    StreamCatalogue catalogue;
    // Files are added with names relative to the folder, and each Add records the start and end of
    // a stream in the file begun last.
    catalogue.ResetFolder(tree);
    catalogue.BeginFile("top.big");
    catalogue.Add(2, 16);
    catalogue.BeginFile("sub/deeper/low.big");
    catalogue.Add(4, 18);
    host_.rows = {catalogue.RowText(0), catalogue.RowText(1)};
    // Row text is the file's relative path followed by its stream number and ".asf".
    ASSERT_EQ(host_.rows[1], "sub/deeper/low.big1.asf");

    for (const std::int32_t row : {0, 1}) {
        host_.selected = row;
        ConvertStream(catalogue, host_);
        // The output sits in the same subfolder under the program directory, which the convert
        // must create.
        const std::string output = InProgramDir(host_.rows[static_cast<std::size_t>(row)] + ".wav");
        EXPECT_EQ(log_.back(), "message Information 64: File was saved to: " + output);
        // Each output comes from exactly its own file's stream bytes, with no filler.
        EXPECT_EQ(testsupport::ReadFile(output),
                  testsupport::StandInWavFor(row == 0 ? "SCHl top SCEl\x08" : "SCHl low SCEl\x08"));
    }
}

}  // namespace
