// The main window under faults: a container that changes after its scan, a program directory
// that cannot take files, a converter that still holds its input, awkward file names, a
// container past every 32-bit limit, files that are no container, and every outcome of the
// converter: success, a failure in its own words, one that cannot start, crashes, hangs or
// writes an unplayable WAV.
// Every case runs through the real window's handlers, with the dialog seam answering, and
// checks that the window stays usable and that nothing outside the program directory changed.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/FileRoutines.h"
#include "platform/gui/Application.h"
#include "platform/gui/DialogSeam.h"
#include "platform/system/ExclusiveOpen.h"
#include "tests/support/CommandContainer.h"
#include "tests/support/ControlledPlatform.h"
#include "tests/support/FailureText.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileFaults.h"
#include "tests/support/RecordingCommandHost.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/ScratchUserFolders.h"
#include "tests/support/StandIn.h"
#include "tests/support/StandInWav.h"
#include "tests/support/WaitUntil.h"
#include "ui/MainWindow.h"

using platform::Application;
using platform::SoundOutcome;

namespace {

using ui::Form1;
using ui::streamCatalogue;

namespace fs = std::filesystem;

std::string MakeDirectory(const std::string& path) {
    fs::create_directories(path);
    return path;
}

// Every entry under root with its kind, size and modification time, by path relative to root;
// the program directory's entries are left out, as the commands may write there.
std::map<std::string, std::string> Listing(const std::string& root, const std::string& skip) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        if (path.rfind(skip, 0) == 0 || path + "/" == skip) {
            continue;
        }
        struct stat info {};
        ::lstat(path.c_str(), &info);
        std::ostringstream described;
        described << std::oct << info.st_mode << std::dec << " " << info.st_size << " "
                  << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec;
        entries[path.substr(root.size())] = described.str();
    }
    return entries;
}

std::vector<std::string> Names(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A row of a table of cases, shown by its name in test names and failure messages.
struct NamedCase {
    const char* name;
};

std::ostream& operator<<(std::ostream& out, const NamedCase& row) {
    return out << row.name;
}

enum class Command { Play, Convert };

std::string CommandName(Command command) {
    return command == Command::Play ? "Play" : "Convert";
}

// Each row of a table of cases, once with each command.
template <class Row, std::size_t Count>
auto EveryCommandWith(const Row (&rows)[Count]) {
    return testing::Combine(testing::ValuesIn(rows),
                            testing::Values(Command::Play, Command::Convert));
}

template <class Row>
std::string CaseThenCommand(const testing::TestParamInfo<std::tuple<Row, Command>>& info) {
    return std::string(std::get<0>(info.param).name) + "Then" +
           CommandName(std::get<1>(info.param));
}

class FaultTest : public testing::Test {
  protected:
    void SetUp() override {
        // The play must reach a sound device, also when the test program is run by hand.
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        Application().Initialize();
        Application().CreateForm(Form1);
        // The converter of the convert command runs in the current directory: make that one of
        // the watched directories too.
        previousDirectory_ = testsupport::CurrentDirectory();
        ASSERT_EQ(::chdir(workDir_.c_str()), 0);
        good_ = testsupport::MakeContainer(boxDir_ + "good.dat", {"first stream", "second one"});
        // A program directory that takes no files sends the commands to the user's folders:
        // those of the test, never the real ones.
        testsupport::ClearPlayerFolders(testsupport::ScratchUserFolders());
    }

    void TearDown() override {
        // Only a converter that still runs: the id of one that has ended may be another
        // program's by now.
        for (pid_t pid : ConverterPids()) {
            if (testsupport::ProcessRuns(pid, testsupport::FaultConverterPath())) {
                ::kill(pid, SIGKILL);
            }
        }
        Application().DestroyForms();
        EXPECT_EQ(::chdir(previousDirectory_.c_str()), 0);
    }

    // The fault converter as sx.exe, behaving as mode says.
    void InstallFaultConverter(const std::string& mode) {
        testsupport::FaultConverter install(programDir_, mode);
    }

    // The process ids that the fault converter recorded.
    std::vector<pid_t> ConverterPids() const {
        return testsupport::RecordedPids(programDir_ + "fault.pid");
    }

    bool ConvertersEnded() const {
        return testsupport::RecordedProcessesEnded(programDir_ + "fault.pid",
                                                   testsupport::FaultConverterPath());
    }

    void OpenFile(const std::string& path) {
        dialogs_.openAnswers.push_back(path);
        Form1->Button1->click();
    }

    void Run(Command command, std::int32_t row) {
        Form1->ListBox1->SetItemIndex(row);
        (command == Command::Play ? Form1->Button3 : Form1->Button5)->click();
    }

    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < Form1->ListBox1->Count(); ++i) {
            rows.push_back(Form1->ListBox1->Item(i));
        }
        return rows;
    }

    std::map<std::string, std::string> Outside() const {
        return Listing(parent_.Path(), programDir_);
    }

    // The last message is the standard failure report with text.
    void ExpectFailureReport(const std::string& text) const {
        ASSERT_FALSE(dialogs_.messages.empty());
        EXPECT_EQ(dialogs_.messages.back().text, text);
        EXPECT_EQ(dialogs_.messages.back().caption, Application().Title());
        EXPECT_EQ(dialogs_.messages.back().icon, platform::MessageBoxIcon::Stop);
    }

    // A scan of a sound container and a play of its second stream through a well-behaved
    // converter both work, and the stream's own bytes reach the converter.
    void ExpectWindowStillUsable() {
        ASSERT_FALSE(Application().Terminated());
        dialogs_.messages.clear();
        platform::SetProgramDirectory(programDir_);
        for (const char* name : {"sx.exe", "standin.mode", "standin.log", "standin.pid"}) {
            ::unlink((programDir_ + name).c_str());
        }
        testsupport::StandIn standIn(programDir_, "wav");
        OpenFile(good_.path);
        ASSERT_EQ(Rows(), (std::vector<std::string>{"good.dat1.asf", "good.dat2.asf"}));
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        EXPECT_EQ(dialogs_.messages[0].text, "Founded *.asf: 2");
        platform_.outcomes.clear();
        platform_.onPause = [&] {
            testsupport::WaitUntil(
                [&] { return platform::CanOpenExclusively(programDir_ + "temp.wav"); });
        };

        Run(Command::Play, 1);

        EXPECT_EQ(dialogs_.messages.size(), 1u);
        EXPECT_EQ(platform_.outcomes, std::vector{SoundOutcome::PlayedFile});
        EXPECT_EQ(testsupport::ReadFile(programDir_ + "temp.wav"),
                  testsupport::StandInWavFor(good_.StreamBytes(1)));
    }

    testsupport::FakeDialogs dialogs_;
    platform::ScopedDialogSeam seam_{dialogs_};
    // The container's directory, the program directory and the working directory side by side
    // in one scratch parent, whose listing shows any file touched outside the program directory.
    testsupport::ScratchDirectory parent_;
    std::string boxDir_ = MakeDirectory(parent_ / "box/");
    std::string programDir_ = MakeDirectory(parent_ / "program/");
    std::string workDir_ = MakeDirectory(parent_ / "work/");
    testsupport::EventLog log_;
    testsupport::ControlledPlatform platform_{programDir_, log_};
    testsupport::Container good_;
    std::string previousDirectory_;
};

// --- The container changes between the scan and a command ---------------------------------

struct ContainerChange : NamedCase {
    std::function<void(const testsupport::Container&)> change;
    std::function<std::string(const testsupport::Container&)> report;
};

const ContainerChange kContainerChanges[] = {
    {"Deleted", [](const auto& box) { ASSERT_EQ(::unlink(box.path.c_str()), 0); },
     [](const auto& box) {
         return "Cannot open file \"" + box.path + "\". No such file or directory.";
     }},
    {"ShrunkIntoTheStream",
     [](const auto& box) {
         ASSERT_EQ(::truncate(box.path.c_str(), box.catalogue.StreamEnds()[1] - 3), 0);
     },
     [](const auto&) { return std::string("Stream read error."); }},
    {"ReplacedByADirectory",
     [](const auto& box) {
         ASSERT_EQ(::unlink(box.path.c_str()), 0);
         ASSERT_EQ(::mkdir(box.path.c_str(), 0755), 0);
     },
     [](const auto& box) { return "Cannot open file \"" + box.path + "\". Is a directory."; }},
};

class ContainerChangedTest
    : public FaultTest,
      public testing::WithParamInterface<std::tuple<ContainerChange, Command>> {};

TEST_P(ContainerChangedTest, CommandReportsTheFailureAndWritesNothing) {
    const auto& [change, command] = GetParam();
    InstallFaultConverter("badwav");
    const auto box = testsupport::MakeContainer(boxDir_ + "music.dat", {"one", "two", "three"});
    OpenFile(box.path);
    ASSERT_EQ(Rows().size(), 3u);
    change.change(box);
    dialogs_.messages.clear();
    const auto before = Outside();

    Run(command, 1);

    ASSERT_EQ(dialogs_.messages.size(), 1u);
    ExpectFailureReport(change.report(box));
    EXPECT_EQ(Outside(), before);
    EXPECT_THAT(Names(programDir_), testing::ElementsAre("fault.mode", "sx.exe"));
    EXPECT_TRUE(ConverterPids().empty());
    ExpectWindowStillUsable();
}

INSTANTIATE_TEST_SUITE_P(Changes, ContainerChangedTest, EveryCommandWith(kContainerChanges),
                         CaseThenCommand<ContainerChange>);

// --- The program directory takes no files ----------------------------------------------------

struct UnwritableDirectory : NamedCase {
    // Makes the program directory unwritable; returns the one that the commands now see.
    std::function<std::string(const std::string& parent, const std::string& programDir)> make;
    // The failure report, given the file that the command would have created.
    std::function<std::string(const std::string& target)> report;
};

const UnwritableDirectory kUnwritableDirectories[] = {
    // Root may write into any directory, but not into one that lies under a regular file. The
    // commands then turn to the user's cache folder, which is blocked the same way.
    {"UnderARegularFileAsIsTheUsersCache",
     [](const std::string& parent, const std::string&) {
         testsupport::WriteFile(parent + "plain-file", "not a directory");
         testsupport::WriteFile(testsupport::ScratchUserFolders().cache + "kestrin", "in the way");
         return parent + "plain-file/";
     },
     [](const std::string&) {
         return "Cannot create folder \"" + testsupport::ScratchUserFolders().cache +
                "kestrin/\". Not a directory.";
     }},
    {"RefusedByTheSystem",
     [](const std::string&, const std::string& programDir) {
         for (const char* name : {"temp.asf", "toconvert.asf"}) {
             testsupport::faults::FailOpen(programDir + name, EACCES);
         }
         return programDir;
     },
     [](const std::string& target) {
         return "Cannot create file \"" + target + "\". Permission denied.";
     }},
};

class UnwritableProgramDirectoryTest
    : public FaultTest,
      public testing::WithParamInterface<std::tuple<UnwritableDirectory, Command>> {};

TEST_P(UnwritableProgramDirectoryTest, CommandReportsTheFileItCannotCreate) {
    const auto& [directory, command] = GetParam();
    testsupport::faults::ScopedClear clearFaults;
    OpenFile(good_.path);
    const std::string seen = directory.make(parent_.Path(), programDir_);
    platform::SetProgramDirectory(seen);
    dialogs_.messages.clear();
    const auto before = Outside();

    Run(command, 0);

    const std::string target = seen + (command == Command::Play ? "temp.asf" : "toconvert.asf");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    ExpectFailureReport(directory.report(target));
    EXPECT_EQ(Outside(), before);
    EXPECT_TRUE(Names(programDir_).empty());
    testsupport::faults::ClearAll();
    ExpectWindowStillUsable();
}

INSTANTIATE_TEST_SUITE_P(Directories, UnwritableProgramDirectoryTest,
                         EveryCommandWith(kUnwritableDirectories),
                         CaseThenCommand<UnwritableDirectory>);

// --- A converter still holds temp.asf when the next play starts ------------------------------

TEST_F(FaultTest, PlayWhileTheLastConverterStillReadsTempAsfIsRefusedAndTheFirstPlayGoesOn) {
    InstallFaultConverter("hold");
    OpenFile(good_.path);
    dialogs_.messages.clear();
    const auto before = Outside();
    int pauses = 0;
    // At the first pause the user plays the other row, which runs in the wait's event pass;
    // at the second the converter lets go of its input and finishes.
    platform_.onPause = [&] {
        ++pauses;
        if (pauses == 1) {
            ASSERT_TRUE(testsupport::WaitUntil([&] { return ConverterPids().size() == 1; }));
            ASSERT_TRUE(testsupport::WaitUntil(
                [&] { return platform::IsOpenElsewhere(programDir_ + "temp.asf"); }));
            QTimer::singleShot(0, Form1, [this] { Run(Command::Play, 0); });
        } else if (pauses == 2) {
            testsupport::WriteFile(programDir_ + "fault.release", "");
            ASSERT_TRUE(testsupport::WaitUntil([&] { return ConvertersEnded(); }));
        }
    };

    Run(Command::Play, 1);

    ASSERT_EQ(dialogs_.messages.size(), 1u);
    ExpectFailureReport("Cannot create file \"" + programDir_ +
                        "temp.asf\". Device or resource busy.");
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(ConverterPids().size(), 1u);
    // The converter read the stream it was started on, untouched by the refused play.
    EXPECT_EQ(testsupport::ReadFile(programDir_ + "temp.asf"), good_.StreamBytes(1));
    EXPECT_EQ(testsupport::ReadFile(programDir_ + "temp.wav"),
              testsupport::StandInWavFor(good_.StreamBytes(1)));
    EXPECT_EQ(platform_.outcomes, std::vector{SoundOutcome::PlayedFile});
    EXPECT_EQ(Outside(), before);
    ExpectWindowStillUsable();
}

// --- Awkward container names -----------------------------------------------------------------

struct AwkwardName : NamedCase {
    std::string fileName;
};

class AwkwardNameTest : public FaultTest, public testing::WithParamInterface<AwkwardName> {};

TEST_P(AwkwardNameTest, ScanPlayAndConvertKeepTheNameByteForByte) {
    const std::string fileName = GetParam().fileName;
    testsupport::StandIn standIn(programDir_, "wav");
    const auto box = testsupport::MakeContainer(boxDir_ + fileName, {"alpha", "beta"});
    platform_.onPause = [&] {
        testsupport::WaitUntil(
            [&] { return platform::CanOpenExclusively(programDir_ + "temp.wav"); });
    };
    const auto before = Outside();

    OpenFile(box.path);
    ASSERT_EQ(Rows(), (std::vector<std::string>{fileName + "1.asf", fileName + "2.asf"}));
    EXPECT_EQ(Form1->StatusBar1->PanelText(), fileName);
    Run(Command::Convert, 1);
    ASSERT_TRUE(standIn.WaitForRuns(1));
    Run(Command::Play, 0);
    ASSERT_TRUE(standIn.WaitForRuns(2));

    const std::string output = programDir_ + fileName + "2.asf.wav";
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(dialogs_.messages[1].text, "File was saved to: " + output);
    EXPECT_EQ(standIn.Runs()[0].arguments,
              (std::vector<std::string>{"-wave", programDir_ + "toconvert.asf", "-=" + output}));
    EXPECT_EQ(testsupport::ReadFile(output), testsupport::StandInWavFor(box.StreamBytes(1)));
    EXPECT_EQ(testsupport::ReadFile(programDir_ + "temp.wav"),
              testsupport::StandInWavFor(box.StreamBytes(0)));
    EXPECT_EQ(platform_.outcomes, std::vector{SoundOutcome::PlayedFile});
    EXPECT_THAT(Names(programDir_),
                testing::UnorderedElementsAre("sx.exe", "standin.mode", "standin.log",
                                              "standin.pid", "toconvert.asf", "temp.asf",
                                              "temp.wav", fileName + "2.asf.wav"));
    EXPECT_EQ(Outside(), before);
}

INSTANTIATE_TEST_SUITE_P(Names, AwkwardNameTest,
                         testing::Values(AwkwardName{"Quotes", "say \"hi\" 'there'.dat"},
                                         AwkwardName{"Blanks", "  two  blanks .dat "},
                                         AwkwardName{"LeadingDash", "-wave"},
                                         AwkwardName{"BackslashBeforeQuote", "back\\\"slash\\"},
                                         AwkwardName{"InvalidUtf8", "bad\xff\xfe-\xc3(.dat"},
                                         AwkwardName{"AllAtOnce", "-\"a b\"\xe9\\.dat"}),
                         [](const auto& row) { return std::string(row.param.name); });

// --- A container past every 32-bit limit, and files that are no container ------------------

TEST_F(FaultTest, StreamsOfAFiveGibibyteContainerAreListedPlayedAndConvertedWithTheirOwnBytes) {
    constexpr std::int64_t kGibibyte = std::int64_t{1} << 30;
    constexpr std::int64_t kSize = 5 * kGibibyte;
    const std::string stream = testsupport::Stream("a stream past four gibibytes");
    const std::string last = testsupport::Stream("the very last bytes of the file");
    // Sparse: the file takes no room on the disk, and the scan passes over its holes.
    const std::map<std::int64_t, std::string> islands = {
        {1000, testsupport::Stream("first")},
        {2 * kGibibyte - 20, testsupport::Stream("across two gibibytes")},
        {4 * kGibibyte + 12345, stream},
        {kSize - static_cast<std::int64_t>(last.size()), last}};
    const std::string path = boxDir_ + "disc.iso";
    testsupport::WriteSparseFile(path, kSize, islands);
    testsupport::StandIn standIn(programDir_, "wav");
    platform_.onPause = [&] {
        testsupport::WaitUntil(
            [&] { return platform::CanOpenExclusively(programDir_ + "temp.wav"); });
    };
    const auto before = Outside();

    OpenFile(path);

    ASSERT_EQ(Rows(), (std::vector<std::string>{"disc.iso1.asf", "disc.iso2.asf", "disc.iso3.asf",
                                                "disc.iso4.asf"}));
    EXPECT_EQ(streamCatalogue.StreamStarts()[2], 4 * kGibibyte + 12345);
    EXPECT_EQ(streamCatalogue.StreamEnds()[3], kSize);
    EXPECT_EQ(Form1->ProgressBar1->Max(), kSize / 3) << "scaled into the bar's 32-bit range";
    EXPECT_EQ(Form1->ProgressBar1->Position(), 1);
    Run(Command::Convert, 2);
    ASSERT_TRUE(standIn.WaitForRuns(1));
    Run(Command::Play, 3);
    ASSERT_TRUE(standIn.WaitForRuns(2));

    const std::string output = programDir_ + "disc.iso3.asf.wav";
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(dialogs_.messages[0].text, "Founded *.asf: 4");
    EXPECT_EQ(dialogs_.messages[1].text, "File was saved to: " + output);
    EXPECT_EQ(testsupport::ReadFile(programDir_ + "toconvert.asf"), stream);
    EXPECT_EQ(testsupport::ReadFile(output), testsupport::StandInWavFor(stream));
    EXPECT_EQ(testsupport::ReadFile(programDir_ + "temp.asf"), last);
    EXPECT_EQ(testsupport::ReadFile(programDir_ + "temp.wav"), testsupport::StandInWavFor(last));
    EXPECT_EQ(platform_.outcomes, std::vector{SoundOutcome::PlayedFile});
    EXPECT_EQ(Outside(), before);
}

struct OddFile : NamedCase {
    const char* target;  // what the chosen name links to
    const char* kind;
};

class OddFileTest : public FaultTest, public testing::WithParamInterface<OddFile> {};

TEST_P(OddFileTest, IsRefusedAtOnceAndLeavesAnEmptyList) {
    OpenFile(good_.path);
    const std::string path = boxDir_ + "odd.dat";
    if (GetParam().target == nullptr) {
        // A pipe that nobody writes to: reading it, or opening it to read, would never end.
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
        ASSERT_EQ(::symlink(GetParam().target, path.c_str()), 0);
    }
    dialogs_.messages.clear();

    OpenFile(path);

    ASSERT_EQ(dialogs_.messages.size(), 1u);
    ExpectFailureReport("Cannot scan file \"" + path + "\": it is " + GetParam().kind +
                        ", not a regular file.");
    EXPECT_EQ(Form1->ListBox1->Count(), 0);
    EXPECT_EQ(streamCatalogue.StreamCount(), 0);
    EXPECT_EQ(Form1->StatusBar1->PanelText(), "odd.dat");
    ::unlink(path.c_str());
    ExpectWindowStillUsable();
}

INSTANTIATE_TEST_SUITE_P(Files, OddFileTest,
                         testing::Values(OddFile{{"NamedPipe"}, nullptr, "a named pipe"},
                                         OddFile{
                                             {"EndlessDevice"}, "/dev/zero", "a character device"}),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Every outcome of the converter, through the window --------------------------------------

struct ConverterOutcome : NamedCase {
    // Installs sx.exe in the program directory.
    std::function<void(const std::string& programDir)> install;
    std::string playReason;     // after Cannot play "<row>": ; empty when the stream plays
    std::string convertReason;  // after Cannot convert "<row>": ; empty when it converts
    bool hangs = false;         // never ends by itself
};

std::function<void(const std::string&)> StandInConverter(const char* mode) {
    return [mode](const std::string& dir) { testsupport::StandIn install(dir, mode); };
}

std::function<void(const std::string&)> MisbehavingConverter(const char* mode) {
    return [mode](const std::string& dir) { testsupport::FaultConverter install(dir, mode); };
}

void UnexecutableConverter(const std::string& dir) {
    testsupport::WriteFile(dir + "sx.exe", "#!/bin/sh\n");
    ::chmod((dir + "sx.exe").c_str(), 0644);
}

const ConverterOutcome kConverterOutcomes[] = {
    {{"ExitsWithZeroAndWritesTheFile"}, StandInConverter("wav"), "", ""},
    {{"ExitsWithOneAndAMessage"},
     StandInConverter("fail"),
     testsupport::kStandInFailure,
     testsupport::kStandInFailure},
    {{"CannotBeStarted"},
     UnexecutableConverter,
     "sx.exe could not be started: Permission denied",
     "sx.exe could not be started: Permission denied"},
    {{"Crashes"},
     MisbehavingConverter("crash"),
     "sx.exe crashed (Aborted, signal 6)",
     "sx.exe crashed (Aborted, signal 6)"},
    // The play gives up after its ten seconds; the convert waits until the converter is ended
    // from outside.
    {{"Hangs"},
     MisbehavingConverter("hang"),
     "sx.exe did not finish within 10 seconds",
     "sx.exe crashed (Killed, signal 9)",
     true},
    {{"WritesAnUnplayableWav"},
     MisbehavingConverter("badwav"),
     "temp.wav cannot be played: Unknown WAVE format tag: 0x1234",
     ""},
};

class ConverterOutcomeTest
    : public FaultTest,
      public testing::WithParamInterface<std::tuple<ConverterOutcome, Command>> {
  protected:
    // True once a converter has ended, or while a hanging one holds its output open.
    bool ConverterDone(const ConverterOutcome& outcome, const std::string& output) const {
        if (outcome.hangs) {
            return ConverterPids().size() == 1 && platform::IsOpenElsewhere(output);
        }
        return ConvertersEnded() ||
               testsupport::RecordedProcessesEnded(programDir_ + "standin.pid",
                                                   testsupport::StandInPath()) ||
               platform::CanOpenExclusively(output);
    }
};

TEST_P(ConverterOutcomeTest, TheWindowSaysExactlyWhatBecameOfTheStream) {
    const auto& [outcome, command] = GetParam();
    outcome.install(programDir_);
    OpenFile(good_.path);
    dialogs_.messages.clear();
    const std::string output =
        programDir_ + (command == Command::Play ? "temp.wav" : "good.dat1.asf.wav");
    platform_.onPause = [&] {
        ASSERT_TRUE(testsupport::WaitUntil([&] { return ConverterDone(outcome, output); }));
    };
    // While a convert waits for a converter that hangs, the window shows the busy pointer and
    // serves the user, who clicks Stop; then the converter is ended from outside.
    std::optional<Qt::CursorShape> pointerDuringWait;
    bool stopRanDuringWait = false;
    if (outcome.hangs && command == Command::Convert) {
        QTimer::singleShot(0, Form1, [&] {
            const QCursor* pointer = QApplication::overrideCursor();
            pointerDuringWait = pointer != nullptr ? std::optional(pointer->shape()) : std::nullopt;
            Form1->Button2->click();
            stopRanDuringWait = std::count(log_.begin(), log_.end(), "stop") == 1;
            ASSERT_TRUE(testsupport::WaitUntil([&] { return ConverterDone(outcome, output); }));
            ::kill(ConverterPids().at(0), SIGKILL);
        });
    }

    Run(command, 0);

    const std::string& reason =
        command == Command::Play ? outcome.playReason : outcome.convertReason;
    if (command == Command::Play) {
        EXPECT_TRUE(dialogs_.messages.empty());
        EXPECT_EQ(Form1->StatusBar1->PanelText(),
                  reason.empty() ? "good.dat" : "Cannot play \"good.dat1.asf\": " + reason);
        EXPECT_EQ(platform_.outcomes, std::vector{reason.empty() ? SoundOutcome::PlayedFile
                                                                 : SoundOutcome::PlayedAlert});
        // The notice lasts until the next command.
        Form1->Button2->click();
        EXPECT_EQ(Form1->StatusBar1->PanelText(), "good.dat");
    } else {
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        if (reason.empty()) {
            EXPECT_EQ(dialogs_.messages[0].text, "File was saved to: " + output);
            EXPECT_EQ(dialogs_.messages[0].caption, "Information");
        } else {
            ExpectFailureReport("Cannot convert \"good.dat1.asf\": " + reason);
        }
        EXPECT_EQ(Form1->StatusBar1->PanelText(), "good.dat");
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    if (outcome.hangs && command == Command::Convert) {
        EXPECT_EQ(pointerDuringWait, Qt::BusyCursor);
        EXPECT_TRUE(stopRanDuringWait);
    }
    // No converter is left running, or ended and waiting to be reaped: the converters are
    // this program's only children.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    ExpectWindowStillUsable();
}

INSTANTIATE_TEST_SUITE_P(Converters, ConverterOutcomeTest, EveryCommandWith(kConverterOutcomes),
                         CaseThenCommand<ConverterOutcome>);

// Stop, clicked while a play waits for its converter, cancels that play: nothing sounds and
// nothing is said afterwards, and the converter is ended.
TEST_F(FaultTest, StopDuringAPlaysWaitCancelsThePlay) {
    InstallFaultConverter("hang");
    OpenFile(good_.path);
    dialogs_.messages.clear();
    int pauses = 0;
    platform_.onPause = [&] {
        if (++pauses == 1) {
            ASSERT_TRUE(testsupport::WaitUntil([&] {
                return ConverterPids().size() == 1 &&
                       platform::IsOpenElsewhere(programDir_ + "temp.wav");
            }));
            QTimer::singleShot(0, Form1, [] { Form1->Button2->click(); });
        }
    };

    Run(Command::Play, 0);

    EXPECT_EQ(pauses, 1);
    EXPECT_TRUE(platform_.outcomes.empty());
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "stop"), 2);
    EXPECT_EQ(log_.back(), "stop");
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(Form1->StatusBar1->PanelText(), "good.dat");
    EXPECT_TRUE(ConvertersEnded());
    ExpectWindowStillUsable();
}

}  // namespace
