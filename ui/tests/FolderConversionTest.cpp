// Converting many rows into a folder through the real window: the menu, the folder dialog, the
// one question about files that exist, the progress dialog and its Cancel, and the summary,
// with the stand-in converter in the program folder.
#include <QTimer>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/files/MessageBoxIcon.h"
#include "platform/system/ExclusiveOpen.h"
#include "platform/system/Sound.h"
#include "tests/support/ControlledPlatform.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileFaults.h"
#include "tests/support/StandIn.h"
#include "tests/support/StandInWav.h"
#include "tests/support/WaitUntil.h"
#include "ui/tests/MainWindowFixture.h"

namespace {

using platform::OverwriteAnswer;
using ui::Form1;

// FolderConversionTest runs each test against the main window once it is shown and focused. Tests
// that call UseStandIn also own a StandIn, which TearDown lets go of before the base fixture's
// teardown.
class FolderConversionTest : public testsupport::MainWindowFixture {
  protected:
    void SetUp() override {
        // The base set-up comes first and ShowAndFocus second, so every test starts with the
        // window up before it clicks rows or opens the menu.
        MainWindowFixture::SetUp();
        ShowAndFocus();
    }

    void TearDown() override {
        // The StandIn is reset before MainWindowFixture::TearDown runs. If it were left to the
        // fixture's destructor, it would go only after that teardown.
        standIn_.reset();
        MainWindowFixture::TearDown();
    }

    // Scans a container of streams with these bodies (a stand-in in "input" mode fares by
    // each body's first line).
    void OpenStreams(const std::vector<std::string>& bodies) {
        // The bodies are kept so that WavOf can rebuild any row's expected output after the
        // conversion.
        bodies_ = bodies;
        // The container is written as music.dat into the test directory and opened through the
        // window. Each body becomes one row, named music.dat1.asf, music.dat2.asf and so on, which
        // the size check confirms.
        OpenFile(directory_.Write("music.dat", testsupport::ContainerOf(bodies)));
        ASSERT_EQ(Rows().size(), bodies.size());
        // Messages raised while opening are dropped, so later checks of dialogs_.messages see only
        // what the conversion itself said.
        dialogs_.messages.clear();
    }

    void UseStandIn(const char* mode) {
        // Tests pass the modes "wav", "input", "fail" and "slow". A test that never calls this has
        // no converter at all, and the window reports "Can not find sx.exe".
        standIn_ = std::make_unique<testsupport::StandIn>(directory_.Path(), mode);
    }

    // Chooses entry from the menu with the folder dialog answered by folder (or cancelled).
    void ConvertWith(platform::TMenuItem* entry, std::optional<std::string> folder) {
        // The answer must be queued before Choose, because choosing the entry is what brings the
        // folder dialog up. An answer of std::nullopt plays the part of the user cancelling it.
        dialogs_.folderAnswers.push_back(std::move(folder));
        OpenMenu();
        ASSERT_TRUE(Choose(entry));
    }

    // Lets the window's event loop run until the summary has come up.
    bool SummaryShown() {
        // qWaitFor keeps the event loop turning for up to 60000 ms. It returns false on timeout,
        // and the callers' ASSERT_TRUE turns that into a failure instead of a hang.
        return QTest::qWaitFor([&] { return !dialogs_.reports.empty(); }, 60000);
    }

    std::string WavOf(std::size_t row) const {
        // The row is zero-based, so WavOf(1) is the expected content of music.dat2.asf.wav. That
        // content is StandInWavFor applied to the row's body between the fixed prefix and suffix.
        return testsupport::StandInWavFor("SCHl" + bodies_[row] + "SCEl\x08");
    }

    // The "out" subfolder of the test directory. Some tests let the conversion create it; those
    // that need it to exist beforehand make it with mkdir.
    std::string out_ = directory_ / "out";
    std::vector<std::string> bodies_;
    std::unique_ptr<testsupport::StandIn> standIn_;
};

TEST_F(FolderConversionTest, ConvertsTheSelectedRowsIntoTheChosenFolderAndSaysSoAtTheEnd) {
    UseStandIn("wav");
    OpenStreams({"one", "two", "three", "four"});
    // A click and then a Ctrl-click select zero-based rows 1 and 3 only. Their outputs are
    // music.dat2.asf.wav and music.dat4.asf.wav.
    ClickRow(1);
    ClickRow(3, Qt::ControlModifier);

    ConvertWith(Form1->ConvertSelectedtoFolder1, out_);

    ASSERT_EQ(dialogs_.folderRequests.size(), 1u);
    EXPECT_EQ(dialogs_.folderRequests[0].caption, "Convert to Folder");
    // Before any folder has been chosen, the dialog opens at the test directory.
    EXPECT_EQ(dialogs_.folderRequests[0].folder, directory_.Path())
        << "the first time, where Convert to Wav writes";
    ASSERT_TRUE(SummaryShown());
    ASSERT_EQ(dialogs_.reports.size(), 1u);
    EXPECT_EQ(dialogs_.reports[0].text, "Converted 2 of 2 streams into " + out_ + ".");
    EXPECT_EQ(dialogs_.reports[0].caption, "Convert to Folder");
    EXPECT_EQ(dialogs_.reports[0].icon, platform::MessageBoxIcon::Information);
    EXPECT_EQ(dialogs_.reports[0].details, "");
    // Each output is named after its row with ".wav" appended, and the unselected rows leave
    // nothing behind.
    EXPECT_EQ(testsupport::DirectoryEntries(out_),
              (std::vector<std::string>{"music.dat2.asf.wav", "music.dat4.asf.wav"}));
    EXPECT_EQ(testsupport::ReadFile(out_ + "/music.dat2.asf.wav"), WavOf(1));
    EXPECT_EQ(testsupport::ReadFile(out_ + "/music.dat4.asf.wav"), WavOf(3));
    EXPECT_TRUE(dialogs_.questions.empty());
    EXPECT_TRUE(dialogs_.messages.empty());

    ASSERT_EQ(dialogs_.progressCaptions, std::vector<std::string>{"Convert to Folder"});
    ASSERT_FALSE(dialogs_.progressViews.empty());
    const platform::ProgressView& first = dialogs_.progressViews.front();
    // The first view comes before any row has run: 0 of 2 done, an empty middle line and no
    // elapsed time.
    EXPECT_EQ(first.lines, (std::vector<std::string>{"0 of 2 done", "", "Elapsed 0:00"}));
    EXPECT_EQ(first.total, 2u);
    EXPECT_FALSE(first.cancelling);
    // A null openProgress means the progress dialog was closed before the summary was reported.
    EXPECT_EQ(dialogs_.openProgress, nullptr) << "the progress dialog went before the summary";
    EXPECT_FALSE(Form1->FolderConversionRunning());

    // The folder dialog remembers the folder; cancelling it starts nothing.
    ConvertWith(Form1->ConvertAlltoFolder1, std::nullopt);
    ASSERT_EQ(dialogs_.folderRequests.size(), 2u);
    EXPECT_EQ(dialogs_.folderRequests[1].folder, out_);
    EXPECT_EQ(dialogs_.progressCaptions.size(), 1u);
    EXPECT_EQ(standIn_->Runs().size(), 2u);
}

TEST_F(FolderConversionTest, TheSummaryListsEachFailureWithTheConvertersReason) {
    UseStandIn("input");
    // Rows 1 and 4 convert. The other three fail in three different ways, and the summary lists
    // them in row order, each with its row name and reason.
    OpenStreams({"wav\n", "fail\n", "crash\n", "wav\n", "mute\n"});

    ConvertWith(Form1->ConvertAlltoFolder1, out_);

    ASSERT_TRUE(SummaryShown());
    EXPECT_EQ(dialogs_.reports[0].text,
              "Converted 2 of 5 streams into " + out_ +
                  ".\n3 failed:\nmusic.dat2.asf: " + testsupport::kStandInFailure +
                  "\nmusic.dat3.asf: sx.exe crashed (Aborted, signal 6)"
                  "\nmusic.dat5.asf: sx.exe failed with exit status 1");
    // Any failure turns the summary's icon from Information to Exclamation.
    EXPECT_EQ(dialogs_.reports[0].icon, platform::MessageBoxIcon::Exclamation);
    EXPECT_EQ(testsupport::DirectoryEntries(out_),
              (std::vector<std::string>{"music.dat1.asf.wav", "music.dat4.asf.wav"}))
        << "nothing of the crashed converter's output is left";
}

TEST_F(FolderConversionTest, AfterTenFailuresTheSummaryCountsTheRestAndItsDetailsListThemAll) {
    UseStandIn("fail");
    OpenStreams(std::vector<std::string>(12, "body"));

    ConvertWith(Form1->ConvertAlltoFolder1, out_);

    ASSERT_TRUE(SummaryShown());
    std::string listed;
    std::string all;
    // Twelve failing rows. Rows 1 to 10 go into the summary text, each after a newline, and the
    // other 2 are only counted. All 12 go into the details, each ending with a newline.
    for (int row = 1; row <= 12; ++row) {
        const std::string line =
            "music.dat" + std::to_string(row) + ".asf: " + testsupport::kStandInFailure;
        if (row <= 10) {
            listed += "\n" + line;
        }
        all += line + "\n";
    }
    EXPECT_EQ(dialogs_.reports[0].text, "Converted 0 of 12 streams into " + out_ + ".\n12 failed:" +
                                            listed + "\nand 2 more (Show Details lists them all).");
    EXPECT_EQ(dialogs_.reports[0].details, all);
}

// One answer to the overwrite question. olderKept says whether the files already in the folder
// keep their "older" contents afterwards.
struct OverwriteCase {
    const char* name;
    OverwriteAnswer answer;
    std::string summary;  // <out> stands for the folder; empty when nothing was begun
    bool olderKept;
};

class OverwriteQuestionTest : public FolderConversionTest,
                              public testing::WithParamInterface<OverwriteCase> {};

TEST_P(OverwriteQuestionTest, IsAskedOnceAndItsAnswerIsFollowed) {
    UseStandIn("wav");
    OpenStreams({"one", "two", "three"});
    // mkdir must succeed, so the folder is new. Rows 1 and 3 then have files in it already, which
    // makes the question read "2 of the 3".
    ASSERT_EQ(::mkdir(out_.c_str(), 0755), 0);
    testsupport::WriteFile(out_ + "/music.dat1.asf.wav", "older one");
    testsupport::WriteFile(out_ + "/music.dat3.asf.wav", "older three");
    // Exactly one answer is queued, which is part of what checks that the question is asked only
    // once.
    dialogs_.overwriteAnswers.push_back(GetParam().answer);

    ConvertWith(Form1->ConvertAlltoFolder1, out_);

    ASSERT_EQ(dialogs_.questions.size(), 1u);
    EXPECT_EQ(dialogs_.questions[0].text,
              "2 of the 3 WAV files are in " + out_ +
                  " already.\n\nOverwrite All replaces them; Skip Existing keeps them and "
                  "converts the other streams only.");
    EXPECT_EQ(dialogs_.questions[0].caption, "Convert to Folder");
    // Only the Cancel case has an empty summary: nothing started, so there is no progress dialog
    // and no converter run.
    if (GetParam().summary.empty()) {
        EXPECT_TRUE(dialogs_.progressCaptions.empty());
        EXPECT_FALSE(Form1->FolderConversionRunning());
        EXPECT_TRUE(standIn_->Runs().empty());
    } else {
        ASSERT_TRUE(SummaryShown());
        std::string summary = GetParam().summary;
        // Only the first "<out>" is replaced; 5 is the length of the marker.
        summary.replace(summary.find("<out>"), 5, out_);
        EXPECT_EQ(dialogs_.reports[0].text, summary);
        // Row 2 had no older file, so both OverwriteAll and SkipExisting write it.
        EXPECT_EQ(testsupport::ReadFile(out_ + "/music.dat2.asf.wav"), WavOf(1));
    }
    EXPECT_EQ(testsupport::ReadFile(out_ + "/music.dat1.asf.wav"),
              GetParam().olderKept ? "older one" : WavOf(0));
    EXPECT_EQ(testsupport::ReadFile(out_ + "/music.dat3.asf.wav"),
              GetParam().olderKept ? "older three" : WavOf(2));
}

// The lambda takes each case's name as the test-name suffix. Under SkipExisting only 1 of 3
// streams is converted, and a "Skipped 2" line follows.
INSTANTIATE_TEST_SUITE_P(
    Answers, OverwriteQuestionTest,
    testing::Values(OverwriteCase{"OverwriteAll", OverwriteAnswer::OverwriteAll,
                                  "Converted 3 of 3 streams into <out>.", false},
                    OverwriteCase{
                        "SkipExisting", OverwriteAnswer::SkipExisting,
                        "Converted 1 of 3 streams into <out>.\nSkipped 2 whose WAV files were "
                        "there already.",
                        true},
                    OverwriteCase{"Cancel", OverwriteAnswer::Cancel, "", true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FolderConversionTest, CancelEndsTheRunningConvertersAndLeavesNoPartialFile) {
    UseStandIn("slow");
    OpenStreams({"one", "two", "three", "four"});
    // Cancel as soon as a converter is seen at work: the slow stand-in holds its output open,
    // half written, until it is released, which never happens here.
    dialogs_.onProgress = [&](const platform::ProgressView& view) {
        // rfind(prefix, 0) == 0 tests whether the middle line starts with "Converting ". Cancel is
        // pressed only while the progress dialog is still open.
        if (view.lines.at(1).rfind("Converting ", 0) == 0 && dialogs_.openProgress != nullptr) {
            dialogs_.openProgress->Cancel();
        }
    };

    ConvertWith(Form1->ConvertAlltoFolder1, out_);

    ASSERT_TRUE(SummaryShown());
    const std::string& text = dialogs_.reports[0].text;
    // The row that was running counts as cancelled too, so all 4 are reported as not converted and
    // none as failed.
    EXPECT_EQ(text, "Converted 0 of 4 streams into " + out_ +
                        ".\nCancelled: 4 streams were not converted.");
    // The folder is empty, so the half-written output of the cancelled converter was removed.
    EXPECT_EQ(testsupport::DirectoryEntries(out_), std::vector<std::string>{});
    EXPECT_TRUE(dialogs_.progressViews.back().cancelling);
    EXPECT_EQ(dialogs_.progressViews.back().lines.at(1), "Cancelling…");
    // This waits until the StandIn's process has really ended, not only until the summary has
    // appeared.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return standIn_->Ended(); }))
        << "no converter runs on";
}

// While streams are converted into a folder the window goes on: Open File and dropped files are
// refused (the list must stay as it is), the folder entries are not offered, and closing the
// window ends the program with the conversion cancelled and no partial file left.
TEST_F(FolderConversionTest, WhileItRunsTheListStaysAndClosingTheWindowCancelsIt) {
    UseStandIn("slow");
    OpenStreams({"one", "two", "three"});
    ClickRow(1);
    // seen records one observation per check, in order, to be compared once the program has ended.
    std::vector<std::string> seen;
    // looked makes the probe run only once, on the first view showing a conversion at work.
    bool looked = false;
    dialogs_.onProgress = [&](const platform::ProgressView& view) {
        if (looked || view.lines.at(1).rfind("Converting ", 0) != 0) {
            return;
        }
        looked = true;
        // The expected notice shows that Button1 is Open File. The single openRequests entry
        // counted later is the one from OpenStreams.
        Form1->Button1->click();
        seen.push_back("notice: " + Form1->StatusBar1->PanelText());
        seen.push_back(Form1->canDropFiles() ? "takes files" : "refuses files");
        OpenMenu();
        // With the menu open, both folder entries must be disabled, while Play stays enabled.
        seen.push_back(Form1->ConvertSelectedtoFolder1->Enabled() ||
                               Form1->ConvertAlltoFolder1->Enabled()
                           ? "folder entries offered"
                           : "no folder entries");
        seen.push_back(Form1->Play1->Enabled() ? "Play offered" : "no Play");
        Form1->PopupMenu1->hide();
        // The close event is posted rather than sent, so the window handles it only after this
        // callback has returned to the event loop.
        QCoreApplication::postEvent(Form1, new QCloseEvent);
    };
    // The conversion starts from a zero timer so that it begins inside Application().Run().
    // Closing the window later ends that loop.
    QTimer::singleShot(0, Form1, [&] { ConvertWith(Form1->ConvertAlltoFolder1, out_); });

    platform::Application().Run();

    EXPECT_EQ(seen, (std::vector<std::string>{
                        "notice: Open File waits until the conversion to the folder has ended or "
                        "is cancelled",
                        "refuses files", "no folder entries", "Play offered"}));
    // Form1 being reset to null shows the main form was destroyed as the program ended.
    EXPECT_EQ(Form1, nullptr) << "the program ended";
    EXPECT_TRUE(dialogs_.openRequests.size() == 1) << "Open File opened no dialog";
    // No summary appears when the close cancels the conversion.
    EXPECT_TRUE(dialogs_.reports.empty());
    EXPECT_EQ(testsupport::DirectoryEntries(out_), std::vector<std::string>{});
    EXPECT_TRUE(testsupport::WaitUntil([&] { return standIn_->Ended(); }));
}

// A user may listen to the streams while others are converted: Play runs its own converter
// beside the conversion's.
TEST_F(FolderConversionTest, PlayWorksWhileStreamsAreConvertedIntoAFolder) {
    testsupport::EventLog log;
    testsupport::ControlledPlatform platform(directory_.Path(), log);
    // Before playing, onPause waits until temp.wav can be opened exclusively, that is, until
    // whatever held it has let go.
    platform.onPause = [&] {
        testsupport::WaitUntil(
            [&] { return platform::CanOpenExclusively(directory_ / "temp.wav"); });
    };
    UseStandIn("input");
    // The first two rows start with "slow" and keep their converters running. The third starts
    // with "wav", so Play can convert it.
    OpenStreams({"slow\none", "slow\ntwo", "wav\nthree"});
    ClickRow(0);
    // Rows 0 and 1 are selected with a Shift-click, and only they go to the folder.
    ClickRow(1, Qt::ShiftModifier);
    bool played = false;
    dialogs_.onProgress = [&](const platform::ProgressView& view) {
        if (played || view.lines.at(1).rfind("Converting ", 0) != 0) {
            return;
        }
        played = true;
        // Selecting row 2 and clicking Button3 plays it; the later checks on the outcome and on
        // temp.wav show this. The conversion is then cancelled so the slow rows end.
        ClickRow(2);
        Form1->Button3->click();
        dialogs_.openProgress->Cancel();
    };

    ConvertWith(Form1->ConvertSelectedtoFolder1, out_);

    ASSERT_TRUE(SummaryShown());
    EXPECT_TRUE(played);
    // Exactly one sound was played, from a file.
    EXPECT_EQ(platform.outcomes, std::vector{platform::SoundOutcome::PlayedFile});
    // temp.wav in the test directory holds row 2's converted output.
    EXPECT_EQ(testsupport::ReadFile(directory_ / "temp.wav"), WavOf(2));
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(dialogs_.reports[0].text, "Converted 0 of 2 streams into " + out_ +
                                            ".\nCancelled: 2 streams were not converted.");
    // Playback is stopped before the fixture tears down.
    platform::StopSound();
}

// A folder that takes no new files is told once, for the folder, before the question about the
// files in it and before any stream is copied: not once per stream by a hidden file's name.
TEST_F(FolderConversionTest, AFolderThatCannotBeWrittenIsToldOnceUpFront) {
    UseStandIn("wav");
    OpenStreams({"one", "two", "three"});
    ASSERT_EQ(::mkdir(out_.c_str(), 0755), 0);
    testsupport::WriteFile(out_ + "/music.dat1.asf.wav", "older one");
    const testsupport::faults::ScopedClear faults;
    // New files in out_ are refused, while the existing one stays readable. The ScopedClear undoes
    // the fault when the test ends.
    testsupport::faults::RefuseNewFilesIn(out_);

    ConvertWith(Form1->ConvertAlltoFolder1, out_);

    // There is a single message about the folder, even though one existing file would otherwise
    // have raised the overwrite question.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Cannot write into folder \"" + out_ +
                                                       "\". Permission denied."});
    EXPECT_EQ(dialogs_.messages.at(0).icon, platform::MessageBoxIcon::Stop);
    EXPECT_TRUE(dialogs_.questions.empty());
    EXPECT_TRUE(dialogs_.progressCaptions.empty());
    EXPECT_TRUE(dialogs_.reports.empty());
    EXPECT_FALSE(Form1->FolderConversionRunning());
    EXPECT_TRUE(standIn_->Runs().empty());
    // The existing file is left untouched.
    EXPECT_EQ(testsupport::DirectoryEntries(out_), std::vector<std::string>{"music.dat1.asf.wav"});
}

TEST_F(FolderConversionTest, WithoutTheConverterNothingBeginsAndTheBoxSaysSo) {
    // No UseStandIn is called here, so there is no converter to find.
    OpenStreams({"one"});

    ConvertWith(Form1->ConvertAlltoFolder1, out_);

    // Nothing begins: no progress dialog opens and out_ stays empty.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Can not find sx.exe"});
    EXPECT_TRUE(dialogs_.progressCaptions.empty());
    EXPECT_EQ(testsupport::DirectoryEntries(out_), std::vector<std::string>{});
}

}  // namespace
