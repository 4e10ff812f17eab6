#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "convert/Commands.h"
#include "platform/files/FileRoutines.h"
#include "platform/system/ExclusiveOpen.h"
#include "tests/support/CommandContainer.h"
#include "tests/support/ControlledPlatform.h"
#include "tests/support/FailureText.h"
#include "tests/support/FileContents.h"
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
using convert::PlayStream;
using convert::StopSound;

using platform::SoundOutcome;
using testsupport::EventLog;
using Arguments = std::vector<std::string>;

// The commands against a program directory and a container of the test's own, with the
// stand-in converter as sx.exe where a test installs it.
class CommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        host_.rows = {"music.big1.asf", "music.big2.asf"};
        testsupport::WriteFile(InProgramDir("temp.asf"), "older stream");
        testsupport::WriteFile(InProgramDir("temp.wav"), "older sound");
        testsupport::WriteFile(InProgramDir("toconvert.asf"), "older stream to convert");
    }

    std::string InProgramDir(const std::string& name) const { return programDir_ / name; }

    // Lets each pause of the play command's wait last until the converter has finished its
    // output, so that the wait ends on the next probe however fast the machine is. A stand-in
    // in "slow" mode is released first: it cannot finish before the first pause, so the wait
    // surely pauses and passes events at least once.
    void PauseUntilOutputIsComplete(const testsupport::StandIn* slowStandIn = nullptr) {
        platform_.onPause = [this, slowStandIn] {
            if (slowStandIn != nullptr) {
                slowStandIn->Release();
            }
            testsupport::WaitUntil(
                [&] { return platform::CanOpenExclusively(InProgramDir("temp.wav")); });
        };
    }

    static std::size_t Count(const EventLog& log, const std::string& event) {
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), event));
    }

    // Everything between the first and the last entry is the wait: pauses and event passes.
    static bool OnlyWaitBetween(const EventLog& log) {
        return std::all_of(log.begin() + 1, log.end() - 1, [](const std::string& event) {
            return event == "pause 100" || event == "pump";
        });
    }

    testsupport::ScratchDirectory containerDir_;
    testsupport::ScratchDirectory programDir_;
    testsupport::Container container_ = testsupport::MakeContainer(
        containerDir_ / "music.big", {"first stream body", "the second stream, a longer one"});
    EventLog log_;
    testsupport::RecordingCommandHost host_{log_};
    testsupport::ControlledPlatform platform_{programDir_.Path(), log_};
};

TEST_F(CommandsTest, PlayStopsExtractsDeletesStartsWaitsAndPlaysInThatOrder) {
    testsupport::StandIn standIn(programDir_.Path(), "wav");
    std::string streamAtStop;
    bool oldSoundAtStop = false;
    platform_.onSound = [&](const platform::SoundRecord& record) {
        if (!record.name) {
            streamAtStop = testsupport::ReadFile(InProgramDir("temp.asf"));
            oldSoundAtStop = testsupport::ReadFile(InProgramDir("temp.wav")) == "older sound";
        }
    };
    PauseUntilOutputIsComplete();

    PlayStream(container_.catalogue, host_);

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
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("toconvert.asf")), "older stream to convert");

    ASSERT_TRUE(standIn.WaitForRuns(1));
    const auto run = standIn.Runs().at(0);
    EXPECT_FALSE(run.outputExisted) << "the older temp.wav is deleted before the launch";
    EXPECT_EQ(run.arguments, (Arguments{"-wave", "temp.asf", "-=temp.wav"}));
    EXPECT_EQ(run.workingDirectory, testsupport::WithoutTrailingSlash(programDir_.Path()));
}

TEST_F(CommandsTest, PlayRequestFollowsAWaitThatGaveUp) {
    testsupport::StandIn standIn(programDir_.Path(), "exit");

    PlayStream(container_.catalogue, host_);

    EventLog expected = {"stop"};
    for (int pause = 1; pause <= 101; ++pause) {
        expected.push_back("pause 100");
        if (pause <= 100) {
            expected.push_back("pump");
        }
    }
    expected.push_back("play " + InProgramDir("temp.wav"));
    EXPECT_EQ(log_, expected);
    // No output at all: the sound service sounds its alert instead.
    EXPECT_EQ(platform_.outcomes, std::vector{SoundOutcome::PlayedAlert});
}

TEST_F(CommandsTest, PlayWithTheConverterMissingHasExtractedAndDeletedBeforeTheMessage) {
    std::string streamAtMessage;
    bool soundAtMessage = true;
    host_.onMessage = [&](const std::string&) {
        streamAtMessage = testsupport::ReadFile(InProgramDir("temp.asf"));
        soundAtMessage = testsupport::Exists(InProgramDir("temp.wav"));
    };

    PlayStream(container_.catalogue, host_);

    EXPECT_EQ(log_, (EventLog{"stop", "message Error 48: Can not find sx.exe"}));
    EXPECT_EQ(streamAtMessage, container_.StreamBytes(0));
    EXPECT_FALSE(soundAtMessage);
}

TEST_F(CommandsTest, PlayWithAConverterThatCannotStartEndsSilently) {
    std::filesystem::copy_file(testsupport::StandInPath(), InProgramDir("sx.exe"));
    ::chmod(InProgramDir("sx.exe").c_str(), 0644);

    PlayStream(container_.catalogue, host_);

    EXPECT_EQ(log_, EventLog{"stop"});
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.asf")), container_.StreamBytes(0));
    EXPECT_FALSE(testsupport::Exists(InProgramDir("temp.wav")));
}

TEST_F(CommandsTest, PlayWhoseExtractionFailsHasStoppedTheSoundAndTouchedNothing) {
    testsupport::StandIn standIn(programDir_.Path(), "wav");
    std::filesystem::remove(container_.path);

    EXPECT_EQ(testsupport::FailureText([&] { PlayStream(container_.catalogue, host_); }),
              "Cannot open file \"" + container_.path + "\". No such file or directory");

    EXPECT_EQ(log_, EventLog{"stop"});
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.asf")), "older stream");
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.wav")), "older sound");
    EXPECT_TRUE(standIn.Runs().empty());
}

TEST_F(CommandsTest, SecondPlayDuringTheWaitRunsToItsEndBeforeTheFirstGoesOn) {
    testsupport::StandIn standIn(programDir_.Path(), "slow");
    PauseUntilOutputIsComplete(&standIn);
    bool secondStarted = false;
    host_.onPump = [&] {
        if (!secondStarted) {
            secondStarted = true;
            host_.selected = 1;
            PlayStream(container_.catalogue, host_);
        }
    };

    PlayStream(container_.catalogue, host_);

    // stop, wait..., [stop, wait..., play], wait..., play
    const std::string play = "play " + InProgramDir("temp.wav");
    ASSERT_EQ(Count(log_, "stop"), 2u);
    ASSERT_EQ(Count(log_, play), 2u);
    const auto secondStop = std::find(log_.begin() + 1, log_.end(), "stop");
    const auto firstPlay = std::find(log_.begin(), log_.end(), play);
    EXPECT_EQ(*(secondStop - 1), "pump");
    EXPECT_LT(secondStop, firstPlay);
    EXPECT_EQ(log_.back(), play);
    // The second play replaced both files; the first then plays what is there.
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.asf")), container_.StreamBytes(1));
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.wav")),
              testsupport::StandInWavFor(container_.StreamBytes(1)));
    ASSERT_TRUE(standIn.WaitForRuns(2));
    EXPECT_FALSE(standIn.Runs().at(1).outputExisted);
}

TEST_F(CommandsTest, StopDuringTheWaitDoesNotCancelThePlay) {
    testsupport::StandIn standIn(programDir_.Path(), "slow");
    PauseUntilOutputIsComplete(&standIn);
    host_.onPump = [&] {
        host_.onPump = nullptr;
        StopSound();
    };

    PlayStream(container_.catalogue, host_);

    ASSERT_EQ(Count(log_, "stop"), 2u);
    EXPECT_EQ(log_.back(), "play " + InProgramDir("temp.wav"));
    EXPECT_EQ(platform_.outcomes, std::vector{SoundOutcome::PlayedFile});
}

TEST_F(CommandsTest, ConvertSaysWhereWhileTheConverterStillWrites) {
    testsupport::StandIn standIn(programDir_.Path(), "slow");
    host_.selected = 1;
    std::size_t runsAtMessage = 99;
    host_.onMessage = [&](const std::string&) {
        runsAtMessage = standIn.Runs().size();
        standIn.Release();
    };

    ConvertStream(container_.catalogue, host_);

    const std::string output = InProgramDir("music.big2.asf.wav");
    EXPECT_EQ(log_, EventLog{"message Information 64: File was saved to: " + output});
    EXPECT_EQ(runsAtMessage, 0u) << "the message does not wait for the converter";
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("toconvert.asf")), container_.StreamBytes(1));
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.asf")), "older stream");
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.wav")), "older sound");

    ASSERT_TRUE(standIn.WaitForRuns(1));
    const auto run = standIn.Runs().at(0);
    EXPECT_EQ(run.arguments, (Arguments{"-wave", InProgramDir("toconvert.asf"), "-=" + output}));
    EXPECT_EQ(run.workingDirectory, testsupport::CurrentDirectory());
    EXPECT_EQ(testsupport::ReadFile(output), testsupport::StandInWavFor(container_.StreamBytes(1)));
}

TEST_F(CommandsTest, ConvertTwiceStartsTheConverterTwiceOnTheSameOutput) {
    testsupport::StandIn standIn(programDir_.Path(), "wav");

    ConvertStream(container_.catalogue, host_);
    ASSERT_TRUE(standIn.WaitForRuns(1));
    ConvertStream(container_.catalogue, host_);
    ASSERT_TRUE(standIn.WaitForRuns(2));

    const std::string message =
        "message Information 64: File was saved to: " + InProgramDir("music.big1.asf.wav");
    EXPECT_EQ(log_, (EventLog{message, message}));
    const auto runs = standIn.Runs();
    EXPECT_EQ(runs.at(0).arguments, runs.at(1).arguments);
    EXPECT_TRUE(runs.at(1).outputExisted) << "the older output is left for the converter";
}

TEST_F(CommandsTest, ConvertWithTheConverterMissingOnlyExtractsAndSaysSo) {
    ConvertStream(container_.catalogue, host_);

    EXPECT_EQ(log_, EventLog{"message Error 48: Can not find sx.exe"});
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("toconvert.asf")), container_.StreamBytes(0));
}

TEST_F(CommandsTest, ConvertWithAConverterThatCannotStartShowsNothing) {
    testsupport::WriteFile(InProgramDir("sx.exe"), "not a program");
    ::chmod(InProgramDir("sx.exe").c_str(), 0755);

    ConvertStream(container_.catalogue, host_);

    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("toconvert.asf")), container_.StreamBytes(0));
}

TEST_F(CommandsTest, ConvertOutputNamedAfterARowWithQuotesLandsExactlyThere) {
    testsupport::StandIn standIn(programDir_.Path(), "wav");
    const std::string row = "say \"hi\" -=\"x\\\" m\xC3\xBAsica.big1.asf";
    host_.rows = {row};

    ConvertStream(container_.catalogue, host_);
    ASSERT_TRUE(standIn.WaitForRuns(1));

    const std::string output = InProgramDir(row + ".wav");
    EXPECT_EQ(testsupport::ReadFile(output), testsupport::StandInWavFor(container_.StreamBytes(0)));
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(programDir_.Path())) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"sx.exe", "standin.mode", "standin.log", "temp.asf",
                                            "temp.wav", "toconvert.asf", row + ".wav"}));
}

// --- A program directory that takes no files: the user's own folders -------------------------

class UserFoldersTest : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        testsupport::ClearPlayerFolders(user_);
        platform::SetUnwritableDirectoryForTesting(programDir_.Path());
        programBefore_ = Names(programDir_.Path());
    }
    void TearDown() override { platform::SetUnwritableDirectoryForTesting(""); }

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
        names.insert({"sx.exe", "standin.mode", "standin.log"});
        return names;
    }

    const testsupport::UserFolders& user_ = testsupport::ScratchUserFolders();
    std::set<std::string> programBefore_;
};

TEST_F(UserFoldersTest, PlayWorksInTheCacheFolderWithTheConverterFromTheProgramDirectory) {
    testsupport::StandIn standIn(programDir_.Path(), "wav");
    const std::string cache = user_.cache + "kestrin/";
    platform_.onPause = [&] {
        testsupport::WaitUntil([&] { return platform::CanOpenExclusively(cache + "temp.wav"); });
    };

    PlayStream(container_.catalogue, host_);

    EXPECT_EQ(log_.back(), "play " + cache + "temp.wav");
    EXPECT_EQ(platform_.outcomes, std::vector{SoundOutcome::PlayedFile});
    EXPECT_EQ(testsupport::ReadFile(cache + "temp.asf"), container_.StreamBytes(0));
    EXPECT_EQ(testsupport::ReadFile(cache + "temp.wav"),
              testsupport::StandInWavFor(container_.StreamBytes(0)));
    EXPECT_EQ(std::filesystem::status(cache).permissions(), std::filesystem::perms::owner_all);
    ASSERT_TRUE(standIn.WaitForRuns(1));
    EXPECT_EQ(standIn.Runs().at(0).arguments, (Arguments{"-wave", "temp.asf", "-=temp.wav"}));
    EXPECT_EQ(standIn.Runs().at(0).workingDirectory, testsupport::WithoutTrailingSlash(cache));
    EXPECT_EQ(Names(programDir_.Path()), ProgramDirWithStandIn());
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.asf")), "older stream");
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.wav")), "older sound");
}

TEST_F(UserFoldersTest, ConvertWritesIntoKestrinInTheMusicFolderAndSaysSo) {
    testsupport::StandIn standIn(programDir_.Path(), "wav");
    host_.selected = 1;

    ConvertStream(container_.catalogue, host_);

    const std::string input = user_.cache + "kestrin/toconvert.asf";
    const std::string output = user_.music + "Kestrin/music.big2.asf.wav";
    EXPECT_EQ(log_, EventLog{"message Information 64: File was saved to: " + output});
    ASSERT_TRUE(standIn.WaitForRuns(1));
    EXPECT_EQ(standIn.Runs().at(0).arguments, (Arguments{"-wave", input, "-=" + output}));
    EXPECT_EQ(testsupport::ReadFile(input), container_.StreamBytes(1));
    EXPECT_EQ(testsupport::ReadFile(output), testsupport::StandInWavFor(container_.StreamBytes(1)));
    EXPECT_EQ(Names(programDir_.Path()), ProgramDirWithStandIn());
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("toconvert.asf")), "older stream to convert");
}

// --- Two players in one folder -----------------------------------------------------------------

struct OtherPlayerCase {
    const char* name;
    std::function<void(const StreamCatalogue&, CommandHost&)> command;
    const char* target;
    EventLog log;

    friend void PrintTo(const OtherPlayerCase& c, std::ostream* os) { *os << c.name; }
};

class OtherPlayerTest : public CommandsTest,
                        public ::testing::WithParamInterface<OtherPlayerCase> {};

TEST_P(OtherPlayerTest, IsRefusedAsBusyWithoutTouchingAFileOfTheOther) {
    testsupport::StandIn standIn(programDir_.Path(), "wav");
    testsupport::HeldByOtherProcess otherPlayer(programDir_.Path(), O_RDONLY | O_DIRECTORY, true);

    EXPECT_EQ(
        testsupport::FailureText([&] { GetParam().command(container_.catalogue, host_); }),
        "Cannot create file \"" + InProgramDir(GetParam().target) + "\". Device or resource busy");

    EXPECT_EQ(log_, GetParam().log);
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.asf")), "older stream");
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.wav")), "older sound");
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("toconvert.asf")), "older stream to convert");
    EXPECT_TRUE(standIn.Runs().empty());

    // Once the other player is done, the folder is this one's.
    otherPlayer.Release();
    log_.clear();
    GetParam().command(container_.catalogue, host_);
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
    host_.selected = -1;

    GetParam().command(container_.catalogue, host_);

    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.asf")), "older stream");
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("temp.wav")), "older sound");
    EXPECT_EQ(testsupport::ReadFile(InProgramDir("toconvert.asf")), "older stream to convert");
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
