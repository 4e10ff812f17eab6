/*
 * Tests the converter launch from end to end. ConverterParameters must build quoted parameter text
 * that splits back into the exact names. RunConverter starts sx.exe from a chosen folder for the
 * Play and Convert forms, or reports why it cannot. ConverterMessage reduces the converter's error
 * text to one line, and FileIsFree decides when an output may be taken. WaitForOutput alternates
 * probes, pauses and event passes, and the recording host and controlled platform write into one
 * shared EventLog, so tests compare the exact order of pauses and pumps.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "convert/ConverterFailure.h"
#include "convert/ConverterLaunch.h"
#include "convert/OutputWait.h"
#include "platform/system/ParameterText.h"
#include "tests/support/CommandContainer.h"
#include "tests/support/ControlledPlatform.h"
#include "tests/support/FailureText.h"
#include "tests/support/FileContents.h"
#include "tests/support/HeldByOtherProcess.h"
#include "tests/support/RecordingCommandHost.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/StandIn.h"
#include "tests/support/WaitUntil.h"

namespace {

using convert::ConverterParameters;
using convert::FileIsFree;
using convert::LaunchForm;
using convert::RunConverter;
using convert::WaitEnd;
using convert::WaitForOutput;

using testsupport::EventLog;
using Arguments = std::vector<std::string>;

// One row of the parameter test: the input and output names and the exact text ConverterParameters
// must build from them; name labels the row through PrintTo and the name generator below.
struct ParameterCase {
    const char* name;
    std::string input;
    std::string output;
    std::string text;

    friend void PrintTo(const ParameterCase& c, std::ostream* os) { *os << c.name; }
};

class ConverterParametersTest : public ::testing::TestWithParam<ParameterCase> {};

TEST_P(ConverterParametersTest, BuildsTheTextThatSplitsIntoExactlyTheNames) {
    const ParameterCase& c = GetParam();
    const std::string text = ConverterParameters(c.input, c.output);
    EXPECT_EQ(text, c.text);
    // Splitting the text back must give three arguments with both names unchanged; in
    // QuoteInOutputName the whole quoted string, second -= included, must come back as a single
    // output argument.
    EXPECT_EQ(platform::SplitCommandLine(text), (Arguments{"-wave", c.input, "-=" + c.output}));
}

// Backslashes not followed by a quote stay single (/k\x\\y passes through unchanged), a quote
// becomes \", and a backslash just before a quote is doubled first, so \" in a name becomes \\\"
// in the text.
INSTANTIATE_TEST_SUITE_P(
    Names, ConverterParametersTest,
    ::testing::Values(
        ParameterCase{"PlayForm", "temp.asf", "temp.wav", R"(-wave "temp.asf" -="temp.wav")"},
        ParameterCase{"ConvertForm", "/opt/kestrin/toconvert.asf",
                      "/opt/kestrin/music.big2.asf.wav",
                      R"(-wave "/opt/kestrin/toconvert.asf" -="/opt/kestrin/music.big2.asf.wav")"},
        ParameterCase{"Blanks", "/my games/toconvert.asf", "/my games/a b.big1.asf.wav",
                      R"(-wave "/my games/toconvert.asf" -="/my games/a b.big1.asf.wav")"},
        ParameterCase{"Backslashes", R"(/k\toconvert.asf)", R"(/k\x\\y.big1.asf.wav)",
                      R"(-wave "/k\toconvert.asf" -="/k\x\\y.big1.asf.wav")"},
        ParameterCase{
            "NonAscii", "/m\xC3\xBAsica/toconvert.asf", "/m\xC3\xBAsica/\xE9.big1.asf.wav",
            "-wave \"/m\xC3\xBAsica/toconvert.asf\" -=\"/m\xC3\xBAsica/\xE9.big1.asf.wav\""},
        // A quote would otherwise end the name early and send the output elsewhere.
        ParameterCase{"QuoteInOutputName", "/k/toconvert.asf", R"(/k/a" -="/tmp/evil.big1.asf.wav)",
                      R"(-wave "/k/toconvert.asf" -="/k/a\" -=\"/tmp/evil.big1.asf.wav")"},
        ParameterCase{"BackslashBeforeQuote", R"(/k\"/toconvert.asf)", R"(/k\"/x.wav)",
                      R"(-wave "/k\\\"/toconvert.asf" -="/k\\\"/x.wav")"}),
    [](const ::testing::TestParamInfo<ParameterCase>& row) { return std::string(row.param.name); });

// The converter launch against a program directory of the test's own.
class RunConverterTest : public ::testing::Test {
  protected:
    // Everything in the program directory, as where that directory takes files.
    convert::WorkingFolders InProgramDir() const {
        // All three folders are the program directory, so every form sees the same scratch
        // directory unless a test passes folders of its own.
        return {programDir_.Path(), programDir_.Path(), programDir_.Path()};
    }

    testsupport::ScratchDirectory programDir_;
    // Declared before host_ and platform_, which take it by reference; members initialise in
    // declaration order, so the log exists before either is built.
    EventLog log_;
    testsupport::RecordingCommandHost host_{log_};
    // Built with the program directory and the shared log, so platform events land in the same log
    // as host messages.
    testsupport::ControlledPlatform platform_{programDir_.Path(), log_};
};

TEST_F(RunConverterTest, PlayFormRunsTheBareNameInTheProgramDirectoryOnBareNames) {
    // Placed in the program directory, it records each run's arguments and working directory, read
    // back through Runs().
    testsupport::StandIn standIn(programDir_.Path(), "exit");

    const auto converter =
        RunConverter(host_, LaunchForm::Play, InProgramDir(), "temp.asf", "temp.wav");

    ASSERT_NE(converter, nullptr);
    ASSERT_TRUE(converter->Started());
    // Waiting first, so that the finished run has been recorded before Runs() is read.
    converter->Wait([] {});
    ASSERT_EQ(standIn.Runs().size(), 1u);
    const auto run = standIn.Runs().at(0);
    EXPECT_EQ(run.arguments, (Arguments{"-wave", "temp.asf", "-=temp.wav"}));
    EXPECT_EQ(run.workingDirectory, testsupport::WithoutTrailingSlash(programDir_.Path()));
    // A clean start logs neither a message nor a platform event.
    EXPECT_TRUE(log_.empty());
}

TEST_F(RunConverterTest, PlayFormRunsTheFullPathInATemporaryFolderElsewhereOnBareNames) {
    testsupport::StandIn standIn(programDir_.Path(), "exit");
    const testsupport::ScratchDirectory temporary;

    // The second folder differs from the program directory here, and the Play form runs there
    // instead.
    const auto converter = RunConverter(host_, LaunchForm::Play,
                                        {programDir_.Path(), temporary.Path(), programDir_.Path()},
                                        "temp.asf", "temp.wav");

    ASSERT_NE(converter, nullptr);
    ASSERT_TRUE(converter->Started());
    converter->Wait([] {});
    ASSERT_EQ(standIn.Runs().size(), 1u);
    const auto run = standIn.Runs().at(0);
    EXPECT_EQ(run.arguments, (Arguments{"-wave", "temp.asf", "-=temp.wav"}));
    EXPECT_EQ(run.workingDirectory, testsupport::WithoutTrailingSlash(temporary.Path()));
}

TEST_F(RunConverterTest, ConvertFormRunsTheFullPathInTheCurrentDirectoryOnExactNames) {
    testsupport::StandIn standIn(programDir_.Path(), "exit");
    const std::string input = programDir_ / "toconvert.asf";
    // An output name with quotes, a backslash and a multi-byte character shows that exact names
    // reach the program unchanged.
    const std::string output = programDir_ / "say \"hi\" \\ m\xC3\xBAsica.big1.asf.wav";

    const auto converter = RunConverter(host_, LaunchForm::Convert, InProgramDir(), input, output);

    ASSERT_NE(converter, nullptr);
    converter->Wait([] {});
    ASSERT_EQ(standIn.Runs().size(), 1u);
    const auto run = standIn.Runs().at(0);
    EXPECT_EQ(run.arguments, (Arguments{"-wave", input, "-=" + output}));
    // The Convert form ignores the given folders for its working directory and runs in the test
    // process's current directory.
    EXPECT_EQ(run.workingDirectory, testsupport::CurrentDirectory());
}

// present false means RunConverter returns null; startError is what StartError() must report for a
// converter that exists but did not start; messages is the exact log expected.
struct UnusableConverterCase {
    const char* name;
    std::function<void(const std::string& converterPath)> arrange;
    bool present;    // false: "Can not find sx.exe", and no converter at all
    int startError;  // why a present converter could not start
    EventLog messages;

    friend void PrintTo(const UnusableConverterCase& c, std::ostream* os) { *os << c.name; }
};

class UnusableConverterTest : public RunConverterTest,
                              public ::testing::WithParamInterface<UnusableConverterCase> {};

TEST_P(UnusableConverterTest, StartsNothing) {
    // Arranged once; both forms then launch against the same path.
    GetParam().arrange(programDir_ / "sx.exe");

    for (const LaunchForm form : {LaunchForm::Play, LaunchForm::Convert}) {
        // Cleared on each pass so each form's messages are compared on their own.
        log_.clear();
        const auto converter = RunConverter(host_, form, InProgramDir(), "temp.asf", "temp.wav");
        EXPECT_EQ(converter != nullptr, GetParam().present);
        if (converter != nullptr) {
            EXPECT_FALSE(converter->Started());
            EXPECT_EQ(converter->StartError(), GetParam().startError);
        }
        EXPECT_EQ(log_, GetParam().messages);
    }
}

// The only message logged when no usable sx.exe is found.
const EventLog kMissingMessage = {"message Error 48: Can not find sx.exe"};

// A directory or a link to a missing target counts as no converter at all, just like no file. A
// file that exists but cannot run gives a converter that did not start and logs nothing: EACCES
// for mode 0644, ENOEXEC for an executable file whose content is no program.
INSTANTIATE_TEST_SUITE_P(
    Converters, UnusableConverterTest,
    ::testing::Values(
        UnusableConverterCase{"NoFile", [](const std::string&) {}, false, 0, kMissingMessage},
        UnusableConverterCase{
            "Directory", [](const std::string& path) { std::filesystem::create_directory(path); },
            false, 0, kMissingMessage},
        UnusableConverterCase{
            "LinkToNothing",
            [](const std::string& path) { std::filesystem::create_symlink(path + ".gone", path); },
            false, 0, kMissingMessage},
        UnusableConverterCase{"NotExecutable",
                              [](const std::string& path) {
                                  // Copies a real program, so only the missing execute bits stop
                                  // it from starting.
                                  std::filesystem::copy_file(testsupport::StandInPath(), path);
                                  ::chmod(path.c_str(), 0644);
                              },
                              true,
                              EACCES,
                              {}},
        UnusableConverterCase{"NotAProgram",
                              [](const std::string& path) {
                                  testsupport::WriteFile(path, "MZ this is no program here");
                                  ::chmod(path.c_str(), 0755);
                              },
                              true,
                              ENOEXEC,
                              {}}),
    [](const ::testing::TestParamInfo<UnusableConverterCase>& row) {
        return std::string(row.param.name);
    });

// errorText is what the converter wrote; message is what ConverterMessage must return when the
// input name is /opt/k/toconvert.asf.
struct MessageCase {
    const char* name;
    std::string errorText;
    std::string message;

    friend void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }
};

class ConverterMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ConverterMessageTest, IsTheFirstLineWithoutTheConvertersTagAndTheInputName) {
    EXPECT_EQ(convert::ConverterMessage(GetParam().errorText, "/opt/k/toconvert.asf"),
              GetParam().message);
}

// Trace of the first row: the "sx.exe: " tag goes, then the quoted input name with its ": ",
// leaving "codec 0x1A ...". Only the input name passed in is stripped; other quoted names stay.
// Blank lines and \r are skipped, untagged text stays whole, and empty or newline-only text gives
// "".
INSTANTIATE_TEST_SUITE_P(
    Texts, ConverterMessageTest,
    ::testing::Values(
        MessageCase{"ReasonAboutTheInput",
                    "sx.exe: \"/opt/k/toconvert.asf\": codec 0x1A (ATRAC3) is not supported by "
                    "this converter\n",
                    "codec 0x1A (ATRAC3) is not supported by this converter"},
        // The output's name is the user's own file: it stays.
        MessageCase{"ReasonAboutTheOutput",
                    "sx.exe: cannot create output \"/opt/k/a.wav\": Permission denied\n",
                    "cannot create output \"/opt/k/a.wav\": Permission denied"},
        MessageCase{"AnotherInputNameStays", "sx.exe: \"other.asf\": unknown codec 0x2A\n",
                    "\"other.asf\": unknown codec 0x2A"},
        MessageCase{"FirstLineOnly",
                    "sx.exe: missing -=<output.wav>\nUsage: sx.exe -wave <input stream> ...\n",
                    "missing -=<output.wav>"},
        MessageCase{"LeadingBlankLinesAndCarriageReturn", "\n\r\nsx.exe: broken\r\nmore", "broken"},
        MessageCase{"Untagged", "Segmentation fault", "Segmentation fault"},
        MessageCase{"Nothing", "", ""}, MessageCase{"OnlyNewlines", "\n\n", ""}),
    [](const ::testing::TestParamInfo<MessageCase>& row) { return std::string(row.param.name); });

TEST(FileIsFree, IsTrueOnlyForAnExistingFileThatNobodyHasOpen) {
    testsupport::ScratchDirectory dir;
    const std::string path = dir / "temp.wav";
    EXPECT_FALSE(FileIsFree(path)) << "missing";
    testsupport::WriteFile(path, "RIFF");
    EXPECT_TRUE(FileIsFree(path)) << "free";
    {
        // A separate process holds the file open for writing while in scope, and the file is busy
        // until that process lets go.
        testsupport::HeldByOtherProcess converter(path, O_WRONLY);
        EXPECT_FALSE(FileIsFree(path)) << "held open by another process";
    }
    ::chmod(path.c_str(), 0444);
    // Once the holder is gone, a read-only file still does not count as free.
    EXPECT_FALSE(FileIsFree(path)) << "read-only";
    // None of the probes changed the file's content.
    EXPECT_EQ(testsupport::ReadFile(path), "RIFF");
}

// How the output shows up during the wait, what the converter and the user do meanwhile, and
// the pauses and event passes that follow.
struct WaitCase {
    const char* name;
    // Called before the wait and at every pause with the number of pauses so far.
    std::function<void(const std::string& path, int pauses)> output;
    // The pause at which the test lets the converter exit, after it has run the output callable
    // for that pause.
    int converterEndsAtPause;  // -1: it runs on
    int exitCode;              // the converter's, when it ends
    // The cancel callable turns true once this many event passes have run.
    int cancelAtPump;          // -1: never
    // The number of pauses the log must show.
    int pauses;
    WaitEnd end;

    friend void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }
};

class WaitForOutputTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitForOutputTest, ProbesPausesAndPumpsInTurn) {
    const WaitCase& c = GetParam();
    testsupport::ScratchDirectory dir;
    const std::string path = dir / "temp.wav";
    EventLog log;
    testsupport::RecordingCommandHost host(log);
    testsupport::ControlledPlatform platform(dir.Path(), log);
    // A converter that runs until the test lets it end.
    platform::ChildProcess converter(
        "/bin/sh", {"-c", "while [ ! -e end ]; do sleep 0.01; done; exit $(cat end)"}, dir.Path());
    int pauses = 0;
    int pumps = 0;
    c.output(path, pauses);
    // At each pause the output may change. At the chosen pause the test writes the exit code to
    // "end" and waits until the child has really exited, so the next probe finds it ended.
    platform.onPause = [&] {
        c.output(path, ++pauses);
        if (pauses == c.converterEndsAtPause) {
            testsupport::WriteFile(dir / "end", std::to_string(c.exitCode));
            ASSERT_TRUE(testsupport::WaitUntil([&] { return !converter.Running(); }));
        }
    };
    host.onPump = [&] { ++pumps; };

    // Cancel becomes true only on the pass numbered cancelAtPump; with -1 it never does.
    const WaitEnd end =
        WaitForOutput(path, converter, host, [&] { return pumps == c.cancelAtPump; });

    // The first probe comes at once; every pause is followed by one pass of events, except
    // the 101st, after which the wait gives up without probing again.
    EventLog expected;
    // For 3 pauses this expects pause, pump three times over; for 101 it expects 101 pauses and
    // 100 pumps, ending on a pause.
    for (int i = 0; i < c.pauses; ++i) {
        expected.push_back("pause 100");
        if (i < 100) {
            expected.push_back("pump");
        }
    }
    EXPECT_EQ(log, expected);
    EXPECT_EQ(end, c.end);
}

// Trace of the third-pause row: a failed probe, pause 1, pump, a probe, pause 2, pump, a probe,
// pause 3 writes the file, pump, and the probe finds it free, so OutputReady after 3 pauses. In
// the cancel row, the predicate turns true after the second pump, ending the wait with 2 pauses.
INSTANTIATE_TEST_SUITE_P(
    Outputs, WaitForOutputTest,
    ::testing::Values(WaitCase{"AlreadyCompleteEndsAtTheFirstProbe",
                               [](const std::string& path, int pauses) {
                                   if (pauses == 0) {
                                       testsupport::WriteFile(path, "RIFF");
                                   }
                               },
                               -1, 0, -1, 0, WaitEnd::OutputReady},
                      WaitCase{"CompletedDuringTheThirdPause",
                               [](const std::string& path, int pauses) {
                                   if (pauses == 3) {
                                       testsupport::WriteFile(path, "RIFF");
                                   }
                               },
                               -1, 0, -1, 3, WaitEnd::OutputReady},
                      WaitCase{"CompletedDuringTheLastPauseStillGivesUp",
                               [](const std::string& path, int pauses) {
                                   // Written at the 101st pause, which no probe follows, so the
                                   // wait still gives up.
                                   if (pauses == 101) {
                                       testsupport::WriteFile(path, "RIFF");
                                   }
                               },
                               -1, 0, -1, 101, WaitEnd::GaveUp},
                      WaitCase{"NeverWrittenGivesUpAfterTheHundredAndFirstProbe",
                               [](const std::string&, int) {}, -1, 0, -1, 101, WaitEnd::GaveUp},
                      WaitCase{"ReadOnlyNeverBecomesFree",
                               [](const std::string& path, int pauses) {
                                   // A read-only output never counts as free, so the wait runs to
                                   // its last probe.
                                   if (pauses == 0) {
                                       testsupport::WriteFile(path, "RIFF");
                                       ::chmod(path.c_str(), 0444);
                                   }
                               },
                               -1, 0, -1, 101, WaitEnd::GaveUp},
                      WaitCase{"ConverterEndsWithoutOutputEndsTheWaitAtTheNextProbe",
                               [](const std::string&, int) {}, 2, 0, -1, 2,
                               WaitEnd::ConverterEnded},
                      WaitCase{"ConverterEndsAfterItsOutputIsComplete",
                               [](const std::string& path, int pauses) {
                                   // The output is complete and the converter has ended by the
                                   // same probe; the free output wins and the wait reports
                                   // OutputReady.
                                   if (pauses == 2) {
                                       testsupport::WriteFile(path, "RIFF");
                                   }
                               },
                               2, 0, -1, 2, WaitEnd::OutputReady},
                      WaitCase{"ConverterEndsLeavingAReadOnlyOutput",
                               [](const std::string& path, int pauses) {
                                   // The converter ends at pause 1, but its read-only output is
                                   // never free, so the wait reports ConverterEnded.
                                   if (pauses == 0) {
                                       testsupport::WriteFile(path, "RIFF");
                                       ::chmod(path.c_str(), 0444);
                                   }
                               },
                               1, 0, -1, 1, WaitEnd::ConverterEnded},
                      // A crash may leave a file cut short, which nobody holds any more.
                      WaitCase{"ConverterFailsLeavingAnOutput",
                               [](const std::string& path, int pauses) {
                                   // A three-byte file appears and the converter exits with code 1
                                   // at the same pause, and the wait reports ConverterEnded rather
                                   // than OutputReady.
                                   if (pauses == 1) {
                                       testsupport::WriteFile(path, "RIF");
                                   }
                               },
                               1, 1, -1, 1, WaitEnd::ConverterEnded},
                      WaitCase{"CancelledInTheSecondEventPass", [](const std::string&, int) {}, -1,
                               0, 2, 2, WaitEnd::Cancelled}),
    [](const ::testing::TestParamInfo<WaitCase>& row) { return std::string(row.param.name); });

// A converter that never lets go of its output never has it taken as finished: the wait runs
// to its last probe and gives up.
TEST(WaitForOutput, GivesUpAfterTheLastProbeWhileAnotherProcessHoldsTheOutputOpen) {
    testsupport::ScratchDirectory dir;
    const std::string path = dir / "temp.wav";
    testsupport::WriteFile(path, "RIFF");
    // The holder keeps the output open for writing through the whole wait.
    testsupport::HeldByOtherProcess holder(path, O_WRONLY);
    EventLog log;
    testsupport::RecordingCommandHost host(log);
    testsupport::ControlledPlatform platform(dir.Path(), log);
    // Sleeps far longer than the wait lasts and is given no working directory, so the converter
    // never ends during the test.
    platform::ChildProcess converter("/bin/sh", {"-c", "exec sleep 600"}, std::nullopt);

    EXPECT_EQ(WaitForOutput(path, converter, host, [] { return false; }), WaitEnd::GaveUp);

    // 101 pauses with one event pass after each except the last, and the log ends on a pause
    // because no probe follows it.
    EXPECT_EQ(std::count(log.begin(), log.end(), "pause 100"), 101);
    EXPECT_EQ(std::count(log.begin(), log.end(), "pump"), 100);
    EXPECT_EQ(log.back(), "pause 100");
}

}  // namespace
