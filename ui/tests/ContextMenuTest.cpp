// The list's popup menu in the real window: its entries, when they can be chosen, what the
// one-stream entries do, and the stream details in the box and in the rows' tooltips.
#include <QHelpEvent>
#include <QToolTip>

#include <string>
#include <vector>

#include "convert/StreamDetails.h"
#include "tests/support/FileContents.h"
#include "tests/support/MovieBuilder.h"
#include "tests/support/sx/StreamBuilder.h"
#include "ui/tests/MainWindowFixture.h"

namespace {

using ui::Form1;

// Lists each menu action as its object name and quoted caption, plus " checked" or " unchecked"
// only for checkable actions and " disabled" when not enabled, e.g. Play1 "Play" disabled.
std::vector<std::string> Entries() {
    std::vector<std::string> entries;
    for (const QAction* action : Form1->PopupMenu1->actions()) {
        const auto* item = qobject_cast<const platform::TMenuItem*>(action);
        entries.push_back(
            action->objectName().toStdString() + " \"" + item->Caption() + "\"" +
            (action->isCheckable() ? (item->Checked() ? " checked" : " unchecked") : "") +
            (item->Enabled() ? "" : " disabled"));
    }
    return entries;
}

class ContextMenuTest : public testsupport::MainWindowFixture {
  protected:
    // Hides any menu a test left open before the fixture's own teardown runs.
    void TearDown() override {
        Form1->PopupMenu1->hide();
        MainWindowFixture::TearDown();
    }
};

TEST_F(ContextMenuTest, OffersItsEntriesWhereTheyMakeSense) {
    ShowAndFocus();
    OpenMenu();
    // With nothing loaded, only the entries that need no rows are enabled: Repeat Loop, Open
    // Folder and Export Options.
    EXPECT_EQ(
        Entries(),
        (std::vector<std::string>{
            "Play1 \"Play\" disabled", "RepeatLoop1 \"Repeat Loop\" unchecked",
            "ConverttoWav1 \"Convert to Wav\" disabled", "OpenFolder1 \"Open Folder…\"",
            "ConvertSelectedtoFolder1 \"Convert Selected to Folder…\" disabled",
            "ConvertAlltoFolder1 \"Convert All to Folder…\" disabled",
            "ExportOptions1 \"Export Options…\"", "StreamDetails1 \"Stream Details…\" disabled"}))
        << "an empty list";

    OpenFile(directory_.Write("music.dat", testsupport::Container({10, 20})));
    OpenMenu();
    // Once rows exist Convert All is offered; the per-row entries still wait for a selection.
    EXPECT_EQ(
        Entries(),
        (std::vector<std::string>{
            "Play1 \"Play\" disabled", "RepeatLoop1 \"Repeat Loop\" unchecked",
            "ConverttoWav1 \"Convert to Wav\" disabled", "OpenFolder1 \"Open Folder…\"",
            "ConvertSelectedtoFolder1 \"Convert Selected to Folder…\" disabled",
            "ConvertAlltoFolder1 \"Convert All to Folder…\"", "ExportOptions1 \"Export Options…\"",
            "StreamDetails1 \"Stream Details…\" disabled"}))
        << "no row selected";

    // A click that selects row 1 enables every entry.
    ClickRow(1);
    OpenMenu();
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{
                  "Play1 \"Play\"", "RepeatLoop1 \"Repeat Loop\" unchecked",
                  "ConverttoWav1 \"Convert to Wav\"", "OpenFolder1 \"Open Folder…\"",
                  "ConvertSelectedtoFolder1 \"Convert Selected to Folder…\"",
                  "ConvertAlltoFolder1 \"Convert All to Folder…\"",
                  "ExportOptions1 \"Export Options…\"", "StreamDetails1 \"Stream Details…\""}))
        << "a row selected";
}

// The scan is still running while its count message is up: every row is listed by then, and
// the entries that want the complete list, or read the container, are not offered yet.
TEST_F(ContextMenuTest, DuringAScanTheFolderEntriesAndTheDetailsAreNotOffered) {
    ShowAndFocus();
    std::vector<std::string> entriesDuringScan;
    // A value the callback would overwrite, so an empty result below can't be mistaken for the
    // callback never running.
    std::string hintDuringScan = "not asked";
    dialogs_.onMessage = [&](const auto&) {
        // Runs while the count message is up, with the scan unfinished: the row is selected
        // directly and the menu hidden again before the scan resumes.
        Form1->ListBox1->SetItemIndex(0);
        OpenMenu();
        entriesDuringScan = Entries();
        Form1->PopupMenu1->hide();
        // The tooltip is read straight from the list's model, without a pointer over the row.
        const QAbstractItemModel& rows = *Form1->ListBox1->model();
        hintDuringScan = rows.data(rows.index(0, 0), Qt::ToolTipRole).toString().toStdString();
    };

    OpenFile(directory_.Write("music.dat", testsupport::Container({10, 20})));

    EXPECT_EQ(
        entriesDuringScan,
        (std::vector<std::string>{
            "Play1 \"Play\"", "RepeatLoop1 \"Repeat Loop\" unchecked",
            "ConverttoWav1 \"Convert to Wav\"", "OpenFolder1 \"Open Folder…\" disabled",
            "ConvertSelectedtoFolder1 \"Convert Selected to Folder…\" disabled",
            "ConvertAlltoFolder1 \"Convert All to Folder…\" disabled",
            "ExportOptions1 \"Export Options…\"", "StreamDetails1 \"Stream Details…\" disabled"}));
    EXPECT_EQ(hintDuringScan, "") << "nothing is read while the scan reads the container";
}

TEST_F(ContextMenuTest, ARightClickOpensTheMenuOnTheRowUnderThePointer) {
    OpenFile(directory_.Write("music.dat", testsupport::Container({10, 20})));
    ShowAndFocus();
    const QPoint at = CentreOfRow(1);
    // The click moves the selection to row 1; the menu request follows as a separate event
    // carrying the same point in viewport and screen coordinates.
    QTest::mouseClick(Form1->ListBox1->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at,
                              Form1->ListBox1->viewport()->mapToGlobal(at));
    QApplication::sendEvent(Form1->ListBox1->viewport(), &request);

    // Play is offered because the right-click selected a row first.
    EXPECT_TRUE(Form1->PopupMenu1->isVisible());
    EXPECT_EQ(Form1->ListBox1->ItemIndex(), 1);
    EXPECT_TRUE(Form1->Play1->Enabled());
}

// Play and Convert to Wav from the menu act on the current row as the buttons do: with no
// converter beside the program, each extracts that row's stream and says so.
TEST_F(ContextMenuTest, PlayAndConvertToWavActOnTheCurrentRowAsTheButtonsDo) {
    OpenFile(directory_.Write("music.dat", testsupport::Container({10, 20, 30})));
    // Drops the scan's count message so only the commands' messages are compared.
    dialogs_.messages.clear();
    ShowAndFocus();
    ClickRow(0);
    // Ctrl-click adds row 2 to the selection and makes it the current row, the one both commands
    // use.
    ClickRow(2, Qt::ControlModifier);

    OpenMenu();
    ASSERT_TRUE(Choose(Form1->Play1));
    OpenMenu();
    ASSERT_TRUE(Choose(Form1->ConverttoWav1));

    EXPECT_EQ(MessageTexts(),
              (std::vector<std::string>{"Can not find sx.exe", "Can not find sx.exe"}));
    // Both extracted files have the same size because both commands read the same current row.
    EXPECT_EQ(testsupport::ReadFile(directory_ / "temp.asf").size(), 39u);
    EXPECT_EQ(testsupport::ReadFile(directory_ / "toconvert.asf").size(), 39u);
}

class StreamDetailsTest : public ContextMenuTest {
  protected:
    void SetUp() override {
        ContextMenuTest::SetUp();
        // The file is 16 zero bytes, then the encoded stream, then a one-stream container without
        // its first 16 bytes; the scan lists two rows, the first readable by the parser and the
        // second not.
        const std::vector<std::uint8_t> encoded =
            testsupport::EncodeStream(testsupport::StreamRecipe{}).bytes;
        // The encoded stream begins with its "SCHl" block; the scan ends it at its "SCEl" 0x08.
        const std::string stream(encoded.begin(), encoded.end());
        // A starts-with check.
        ASSERT_EQ(stream.rfind("SCHl", 0), 0u);
        path_ = directory_.Write(
            "music.dat", std::string(16, '\0') + stream + testsupport::Container({20}).substr(16));
        OpenFile(path_);
        ASSERT_EQ(Rows().size(), 2u);
        // Forgets the scan's count message before each test.
        dialogs_.messages.clear();
        ShowAndFocus();
    }

    // What the details read with the converter's header parser say about row, as the window
    // is to show them.
    std::string Described(int row) const {
        const auto index = static_cast<std::size_t>(row);
        // Reads through the same calls the window uses, so the expectations follow the parser
        // instead of fixed text.
        std::string text = convert::DescribeStream(convert::ReadStreamDetails(
            path_, static_cast<std::uint64_t>(ui::streamCatalogue.StreamStarts()[index]),
            static_cast<std::uint64_t>(ui::streamCatalogue.StreamEnds()[index])));
        text.pop_back();  // the last line's end
        return text;
    }

    // The tooltip that the list shows when the pointer rests on row.
    std::string TooltipOf(int row) {
        QWidget* viewport = Form1->ListBox1->viewport();
        const QPoint at = CentreOfRow(row);
        // A tooltip event at the row's centre; when no tooltip shows the result is empty, and
        // hiding it keeps one call from leaking into the next.
        QHelpEvent rest(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &rest);
        const std::string text = QToolTip::isVisible() ? QToolTip::text().toStdString() : "";
        QToolTip::hideText();
        return text;
    }

    std::string path_;
};

TEST_F(StreamDetailsTest, TheBoxDescribesTheCurrentRowsStream) {
    ClickRow(0);
    OpenMenu();
    ASSERT_TRUE(Choose(Form1->StreamDetails1));
    ClickRow(1);
    OpenMenu();
    ASSERT_TRUE(Choose(Form1->StreamDetails1));

    ASSERT_EQ(dialogs_.messages.size(), 2u);
    // The box text is the row name, a blank line, then the description.
    EXPECT_EQ(dialogs_.messages[0].text, "music.dat1.asf\n\n" + Described(0));
    EXPECT_EQ(dialogs_.messages[0].caption, "Stream Details");
    EXPECT_EQ(dialogs_.messages[0].icon, platform::MessageBoxIcon::Information);
    EXPECT_EQ(Described(0).rfind("Codec: ", 0), 0u) << "a stream the parser reads";
    EXPECT_NE(Described(0).find("\nLoop: none\n"), std::string::npos) << "and its loop";
    EXPECT_EQ(dialogs_.messages[1].text, "music.dat2.asf\n\n" + Described(1));
    // The second row's stream is not one the parser reads, so its details open with the failure.
    EXPECT_EQ(Described(1).rfind("Header not readable: ", 0), 0u);
}

TEST_F(StreamDetailsTest, EachRowsTooltipDescribesItsStreamAndANewScanDescribesTheNewOnes) {
    EXPECT_EQ(TooltipOf(0), Described(0));
    EXPECT_EQ(TooltipOf(1), Described(1));

    // The same name, other streams: what was kept of the old ones is forgotten.
    const std::string before = Described(0);
    // Same path, new content: the inequality below proves the description really changed, so a
    // matching tooltip shows the rescan dropped what was kept instead of serving the old text.
    testsupport::WriteFile(path_, testsupport::Container({30}));
    OpenFile(path_);
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_NE(Described(0), before);
    EXPECT_EQ(TooltipOf(0), Described(0));
}

TEST_F(StreamDetailsTest, TheTracksOfAMovieSayTheirLanguage) {
    testsupport::StreamRecipe recipe;
    testsupport::MovieRecipe movie;
    // One track each with language FR, none and KO: the tooltips show French (FR), no language
    // line, and the bare KO.
    movie.audio = {{testsupport::EncodeStream(recipe).bytes, "FR"},
                   {testsupport::EncodeStream(recipe).bytes, ""},
                   {testsupport::EncodeStream(recipe).bytes, "KO"}};
    const std::vector<std::uint8_t> bytes = testsupport::BuildMovie(movie).bytes;
    testsupport::WriteFile(path_, std::string(bytes.begin(), bytes.end()));
    OpenFile(path_);
    ASSERT_EQ(Rows().size(), 3u);
    dialogs_.messages.clear();

    EXPECT_EQ(TooltipOf(0).rfind("Language: French (FR)\nCodec: ", 0), 0u) << TooltipOf(0);
    EXPECT_EQ(TooltipOf(1).rfind("Codec: ", 0), 0u) << TooltipOf(1);
    EXPECT_EQ(TooltipOf(2).rfind("Language: KO\nCodec: ", 0), 0u) << TooltipOf(2);
    ClickRow(0);
    OpenMenu();
    ASSERT_TRUE(Choose(Form1->StreamDetails1));
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, "music.dat1.asf\n\n" + Described(0));
}

TEST_F(StreamDetailsTest, AContainerThatCannotBeReadAnyMoreIsSaidInTheTooltipAndReportedByTheBox) {
    ::unlink(path_.c_str());
    const std::string failure = "Cannot open file \"" + path_ + "\". No such file or directory";
    EXPECT_EQ(TooltipOf(1), failure);

    ClickRow(1);
    OpenMenu();
    ASSERT_TRUE(Choose(Form1->StreamDetails1));
    // The box reports the same failure text with a final period added.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{failure + "."});
}

}  // namespace
