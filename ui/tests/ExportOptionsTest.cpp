// Export Options in the real window: the dialog shows the options kept in the configuration
// folder and keeps what the user takes, the conversions into a folder follow them, and Convert
// to Wav stays one pass of WAV. The stand-in converter in the program folder says what it was
// asked.
#include <string>
#include <vector>

#include "convert/ExportOptions.h"
#include "tests/support/FileContents.h"
#include "tests/support/StandIn.h"
#include "ui/ExportOptionsChoices.h"
#include "ui/tests/MainWindowFixture.h"

namespace {

using platform::ExportChoices;
using ui::Form1;

class ExportOptionsWindowTest : public testsupport::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ShowAndFocus();
    }

    void TearDown() override {
        Form1->PopupMenu1->hide();
        MainWindowFixture::TearDown();
    }

    // Export Options chosen from the menu, the dialog answered with choices (or cancelled).
    void ChooseOptions(std::optional<ExportChoices> choices) {
        dialogs_.exportAnswers.push_back(std::move(choices));
        OpenMenu();
        ASSERT_TRUE(Choose(Form1->ExportOptions1));
    }

    static ExportChoices Flac8ThreeLoops() {
        return {ExportChoices::Format::Flac, 8, ExportChoices::Loop::Loops, "3", "4.5", "1"};
    }
};

TEST_F(ExportOptionsWindowTest, TheDialogShowsTheKeptOptionsAndKeepsWhatIsTakenWithOk) {
    ChooseOptions(Flac8ThreeLoops());
    ASSERT_EQ(dialogs_.exportRequests.size(), 1u);
    EXPECT_EQ(dialogs_.exportRequests[0].choices,
              (ExportChoices{ExportChoices::Format::Wav, 5, ExportChoices::Loop::OnePass, "2", "10",
                             "0"}))
        << "the defaults, before anything was kept";
    EXPECT_EQ(dialogs_.exportRequests[0].mostFlacLevel, 8);
    convert::ExportOptions kept = convert::LoadExportOptions(convert::ExportOptionsPath());
    EXPECT_EQ(kept, (convert::ExportOptions{convert::ExportFormat::Flac, 8,
                                            convert::LoopExport::Loops, 3, 4.5, 1}));

    // Cancelled, and refused for a loop count that does not read: what was kept stays.
    ChooseOptions(std::nullopt);
    ExportChoices bad = Flac8ThreeLoops();
    bad.loop = ExportChoices::Loop::Ending;
    bad.loops = "0";
    ChooseOptions(bad);
    ASSERT_EQ(dialogs_.exportRequests.size(), 3u);
    EXPECT_EQ(dialogs_.exportRequests[1].choices, Flac8ThreeLoops());
    EXPECT_EQ(dialogs_.exportRequests[2].choices, Flac8ThreeLoops());
    EXPECT_EQ(
        dialogs_.exportProblems,
        std::vector<std::string>{"Loops: a number above 0 and at most 1000, such as 2 or 2.5"});
    EXPECT_EQ(convert::LoadExportOptions(convert::ExportOptionsPath()), kept);
    EXPECT_TRUE(dialogs_.messages.empty());
}

// The batch writes "<row>.flac" through the converter's FLAC option and the loop options; the
// Convert to Wav button, beside it, one pass of WAV as always.
TEST_F(ExportOptionsWindowTest, ConversionsIntoAFolderFollowTheOptionsAndConvertToWavDoesNot) {
    const testsupport::StandIn standIn(directory_.Path(), "wav");
    OpenFile(directory_.Write("music.dat", testsupport::Container({10, 20})));
    dialogs_.messages.clear();
    ChooseOptions(Flac8ThreeLoops());

    dialogs_.folderAnswers.push_back(directory_ / "out");
    OpenMenu();
    ASSERT_TRUE(Choose(Form1->ConvertAlltoFolder1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs_.reports.empty(); }, 60000));
    EXPECT_EQ(dialogs_.reports[0].text,
              "Converted 2 of 2 streams into " + directory_ / "out" + ".");
    EXPECT_EQ(testsupport::DirectoryEntries(directory_ / "out"),
              (std::vector<std::string>{"music.dat1.asf.flac", "music.dat2.asf.flac"}));
    // Again: the question counts the FLAC files that are there.
    dialogs_.folderAnswers.push_back(directory_ / "out");
    OpenMenu();
    ASSERT_TRUE(Choose(Form1->ConvertAlltoFolder1));
    ASSERT_EQ(dialogs_.questions.size(), 1u);
    EXPECT_EQ(dialogs_.questions[0].text.substr(0, dialogs_.questions[0].text.find('\n')),
              "2 of the 2 FLAC files are in " + directory_ / "out" + " already.");
    ClickRow(0);
    Form1->Button5->click();

    const std::vector<testsupport::StandIn::Run> runs = standIn.Runs();
    ASSERT_EQ(runs.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::vector<std::string>& arguments = runs[i].arguments;
        ASSERT_GE(arguments.size(), 10u);
        EXPECT_EQ(std::vector<std::string>(arguments.begin(), arguments.begin() + 9),
                  (std::vector<std::string>{"-flaclevel", "8", "-loops", "3", "-fade", "4.5",
                                            "-fadedelay", "1", "-flac"}));
    }
    EXPECT_EQ(runs[2].arguments,
              (std::vector<std::string>{"-wave", directory_ / "toconvert.asf",
                                        "-=" + directory_ / "music.dat1.asf.wav"}));
}

// The numbers that a loop handling takes must read; the others are not looked at, and keep
// what they were.
TEST(ExportOptionsChoicesTest, OnlyTheNumbersThatTheChoiceTakesMustRead) {
    using Loop = ExportChoices::Loop;
    struct Row {
        Loop loop;
        const char* loops;
        const char* fade;
        const char* delay;
        std::string problem;
    };
    const std::vector<Row> rows{
        {Loop::OnePass, "x", "-1", "", ""},
        {Loop::KeepLoopPoints, "0", "4000", "y", ""},
        {Loop::Loops, "2.5", "0", "3600", ""},
        {Loop::Loops, "1001", "10", "0",
         "Loops: a number above 0 and at most 1000, such as 2 or 2.5"},
        {Loop::Loops, "2", "3600.5", "0", "Fade: seconds from 0 to 3600, such as 10 or 2.5"},
        {Loop::Loops, "2", "10", "-1", "Fade delay: seconds from 0 to 3600, such as 0 or 2.5"},
        {Loop::Ending, "", "x", "y", "Loops: a number above 0 and at most 1000, such as 2 or 2.5"},
        {Loop::Ending, "4", "x", "y", ""},
    };
    const convert::ExportOptions before{
        convert::ExportFormat::Wav, 5, convert::LoopExport::OnePass, 7, 11, 13};
    for (const Row& row : rows) {
        const ExportChoices choices{
            ExportChoices::Format::Flac, 0, row.loop, row.loops, row.fade, row.delay};
        SCOPED_TRACE(std::string(row.loops) + " " + row.fade + " " + row.delay);
        EXPECT_EQ(ui::ProblemOf(choices), row.problem);
        if (!row.problem.empty()) {
            continue;
        }
        const convert::ExportOptions options = ui::OptionsOf(choices, before);
        EXPECT_EQ(options.format, convert::ExportFormat::Flac);
        EXPECT_EQ(options.flacLevel, 0u);
        EXPECT_EQ(ui::ChoicesOf(options).loop, row.loop);
        EXPECT_EQ(convert::NumberText(options.loops),
                  row.loop == Loop::Loops || row.loop == Loop::Ending ? row.loops : "7");
        EXPECT_EQ(convert::NumberText(options.fadeSeconds),
                  row.loop == Loop::Loops ? row.fade : "11");
    }
    ExportChoices level = ui::ChoicesOf(before);
    level.flacLevel = 9;
    EXPECT_EQ(ui::ProblemOf(level), "Compression level: a whole number from 0 to 8");
}

}  // namespace
