/*
 * Tests the main window as the program creates it, driving its real controls with QTest key
 * presses, mouse clicks and button clicks. Each test gets a fresh Form1 from Application, a
 * scratch program directory, and a FakeDialogs fake that, through a scoped dialog seam, answers
 * open dialogs from a queue and records every open request and message box. Checks read the list
 * rows, status bar, progress bar, the files left in the scratch directory and the shared
 * streamCatalogue that a scan fills. Several tests rely on event-loop pumping: deferred posts,
 * zero-interval timers and a full Application().Run().
 */
#include <QApplication>
#include <QCloseEvent>
#include <QFontInfo>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/FileRoutines.h"
#include "platform/gui/Application.h"
#include "platform/gui/DialogSeam.h"
#include "platform/gui/Form.h"
#include "platform/gui/ListBox.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ScratchDirectory.h"
#include "ui/HelpSupport.h"
#include "ui/MainWindow.h"

using platform::Application;
using testing::ElementsAre;

namespace {

using ui::HelpSupport;
using ui::TForm1;

using catalogue::StreamCatalogue;
using ui::Form1;
using ui::streamCatalogue;

// A container of the given streams, each "SCHl" + filler + "SCEl" 0x08, after a lead-in.
std::string Container(const std::vector<int>& fillerSizes, int leadIn = 16) {
    // Each stream adds filler + 9 bytes (4 for "SCHl", 5 for "SCEl" and 0x08), so Container({4})
    // is 16 + 13 = 29 bytes.
    std::string bytes(static_cast<std::size_t>(leadIn), '\0');
    for (int filler : fillerSizes) {
        bytes += "SCHl" + std::string(static_cast<std::size_t>(filler), 'x') + "SCEl\x08";
    }
    return bytes;
}

// Members are built in declaration order, so seam_ is built from an already constructed dialogs_
// and is destroyed before it.
class MainWindowTest : public testing::Test {
  protected:
    // The program directory is pointed at the scratch directory, so files the window writes beside
    // the program, such as temp.asf and toconvert.asf, can be checked through directory_.
    void SetUp() override {
        Application().Initialize();
        Application().CreateForm(Form1);
        platform::SetProgramDirectory(directory_.Path());
    }

    // Resets the program directory so no later code resolves paths into this test's scratch
    // directory.
    void TearDown() override {
        Application().DestroyForms();
        platform::SetProgramDirectory("");
    }

    // "Open File" clicked, with the dialog answered by path (or cancelled).
    void OpenFile(std::optional<std::string> path) {
        // The answer must be queued before the click, because the click shows the dialog at once;
        // the tests read rows and messages right after this returns.
        dialogs_.openAnswers.push_back(std::move(path));
        Form1->Button1->click();
    }

    // Keyboard tests need an active window, because key clicks and focusWidget() only follow the
    // focus of the active window.
    void ShowAndFocus() {
        Form1->show();
        QApplication::setActiveWindow(Form1);
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    }

    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < Form1->ListBox1->Count(); ++i) {
            rows.push_back(Form1->ListBox1->Item(i));
        }
        return rows;
    }

    testsupport::ScratchDirectory directory_;
    testsupport::FakeDialogs dialogs_;
    platform::ScopedDialogSeam seam_{dialogs_};
};

TEST_F(MainWindowTest, TheWindowHasItsDesignedCaptionSizePositionAndBorder) {
    EXPECT_EQ(Form1, Application().MainForm());
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_EQ(Form1->Caption(), "Kestrin ASF Player");
    EXPECT_EQ(Form1->size(), QSize(314, 210));
    EXPECT_EQ(Form1->minimumSize(), Form1->maximumSize());
    EXPECT_EQ(Form1->pos(), QPoint(553, 90));
    // Shown on a screen that holds it there (CTest gives this program such a screen), it stays.
    Form1->show();
    EXPECT_EQ(Form1->OuterBounds().topLeft(), QPoint(553, 90));
    Form1->hide();
    // The form's fixed border, whose buttons platform/gui/tests/FormTest.cpp checks.
    EXPECT_EQ(Form1->windowFlags(), platform::TForm().windowFlags());
    // Both controls must render at 11 pixels, while the status bar must use a font of its own
    // rather than the form's.
    EXPECT_EQ(QFontInfo(Form1->Button1->font()).pixelSize(), 11);
    EXPECT_EQ(QFontInfo(Form1->ListBox1->font()).pixelSize(), 11);
    EXPECT_NE(Form1->StatusBar1->font(), Form1->font());
}

// One expected control: name is the objectName found with findChild, className the meta-object
// class name, caption is only checked for buttons, and tabStop is compared with the TabFocus bit
// of the focus policy.
struct ControlCase {
    const char* name;
    const char* className;
    QRect geometry;
    std::string caption;
    bool tabStop;
};

class MainWindowLayoutTest : public MainWindowTest,
                             public testing::WithParamInterface<ControlCase> {};

TEST_P(MainWindowLayoutTest, ControlHasItsDesignedKindPlaceCaptionAndTabStop) {
    const ControlCase& expected = GetParam();
    const auto* control = Form1->findChild<QWidget*>(expected.name);
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(control->metaObject()->className(), expected.className);
    EXPECT_EQ(control->geometry(), expected.geometry);
    // Only buttons have their caption checked, and none may be a default or auto-default button.
    if (const auto* button = qobject_cast<const platform::TButton*>(control)) {
        EXPECT_EQ(button->Caption(), expected.caption);
        EXPECT_FALSE(button->isDefault());
        EXPECT_FALSE(button->autoDefault());
    }
    EXPECT_EQ((control->focusPolicy() & Qt::TabFocus) != 0, expected.tabStop);
    EXPECT_TRUE(control->toolTip().isEmpty());
}

// Captions are compared exactly, so "Help / Support " keeps its trailing space; the last lambda
// names each instance after its control, such as ".../Button1".
INSTANTIATE_TEST_SUITE_P(
    Controls, MainWindowLayoutTest,
    testing::Values(
        ControlCase{"ListBox1", "platform::TListBox", QRect(8, 8, 169, 161), "", true},
        ControlCase{"Button1", "platform::TButton", QRect(184, 8, 121, 25), "Open File", true},
        ControlCase{"Button3", "platform::TButton", QRect(184, 40, 121, 25), "Play", true},
        ControlCase{"Button2", "platform::TButton", QRect(184, 72, 121, 25), "Stop", true},
        ControlCase{"Button5", "platform::TButton", QRect(184, 104, 121, 25), "Convert to Wav",
                    true},
        ControlCase{"Button4", "platform::TButton", QRect(184, 136, 121, 25), "Help / Support ",
                    true},
        ControlCase{"ProgressBar1", "platform::TProgressBar", QRect(8, 176, 297, 9), "", false},
        ControlCase{"StatusBar1", "platform::TStatusBar", QRect(0, 188, 314, 22), "", false}),
    [](const auto& row) { return std::string(row.param.name); });

// At start the progress bar range is 0 to 100; a scan later changes it to 1 up to the container's
// size.
TEST_F(MainWindowTest, StartsEmptyWithTheFocusOnOpenFile) {
    ShowAndFocus();
    EXPECT_EQ(QApplication::focusWidget(), Form1->Button1);
    EXPECT_EQ(Form1->ListBox1->Count(), 0);
    EXPECT_EQ(Form1->ListBox1->ItemIndex(), -1);
    EXPECT_EQ(Form1->ProgressBar1->Min(), 0);
    EXPECT_EQ(Form1->ProgressBar1->Max(), 100);
    EXPECT_EQ(Form1->ProgressBar1->Position(), 0);
    EXPECT_EQ(Form1->StatusBar1->PanelText(), "");
    EXPECT_EQ(streamCatalogue.StreamCount(), 0);
    EXPECT_EQ(streamCatalogue.ContainerPath(), "");
}

// Six Tabs from Open File visit the five other focusable controls and come back to Button1; the
// progress bar and status bar have no tab stop and are skipped.
TEST_F(MainWindowTest, TabVisitsTheControlsInTheirTabOrderAndWraps) {
    ShowAndFocus();
    std::vector<std::string> visited;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    EXPECT_THAT(visited,
                ElementsAre("ListBox1", "Button2", "Button3", "Button5", "Button4", "Button1"));
}

TEST_F(MainWindowTest, EnterAndSpaceOnAFocusedButtonClickIt) {
    ShowAndFocus();
    QTest::keyClick(Form1->Button1, Qt::Key_Return);
    QTest::keyClick(Form1->Button1, Qt::Key_Space);
    // Each key press reaches the open dialog once, which the fake counts as an open request.
    EXPECT_EQ(dialogs_.openRequests.size(), 2u);
}

TEST_F(MainWindowTest, EscapeDoesNothingAnywhere) {
    OpenFile(directory_.Write("one.dat", Container({4})));
    // The scan's count message is cleared so that any message box raised by Escape would show up.
    dialogs_.messages.clear();
    ShowAndFocus();
    for (QWidget* control : std::vector<QWidget*>{Form1->Button1, Form1->ListBox1, Form1->Button2,
                                                  Form1->Button3, Form1->Button5, Form1->Button4}) {
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Escape);
    }
    QTest::keyClick(Form1, Qt::Key_Escape);
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_FALSE(Application().Terminated());
    EXPECT_TRUE(dialogs_.messages.empty());
    // Only the open request from the setup is counted, so Escape on Open File did not click it.
    EXPECT_EQ(dialogs_.openRequests.size(), 1u);
    EXPECT_EQ(Rows(), std::vector<std::string>{"one.dat1.asf"});
}

TEST_F(MainWindowTest, OpenFileScansIntoTheRealControls) {
    // The file is 16 + (9 + 10) + (9 + 200000) + (9 + 3) = 200056 bytes, which the progress bar's
    // maximum must equal.
    const std::string container = Container({10, 200000, 3});
    const std::string path = directory_.Write("music.dat", container);
    std::vector<std::string> rowsAtBox;
    // Records the rows as they are when the count message box shows, proving the list is filled
    // before the box appears.
    dialogs_.onMessage = [&](const auto&) { rowsAtBox = Rows(); };

    OpenFile(path);

    ASSERT_EQ(dialogs_.openRequests.size(), 1u);
    EXPECT_EQ(dialogs_.openRequests[0].filter, "*.*|*.*");
    EXPECT_EQ(dialogs_.openRequests[0].fileName, "");
    const std::vector<std::string> rows = {"music.dat1.asf", "music.dat2.asf", "music.dat3.asf"};
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(rowsAtBox, rows);
    EXPECT_EQ(Form1->ListBox1->ItemIndex(), -1);
    EXPECT_EQ(Form1->StatusBar1->PanelText(), "music.dat");
    EXPECT_EQ(Form1->ProgressBar1->Min(), 1);
    // The maximum is the byte count of the file, 200056 here, while the position is left at 1
    // after the scan.
    EXPECT_EQ(Form1->ProgressBar1->Max(), static_cast<std::int32_t>(container.size()));
    EXPECT_EQ(Form1->ProgressBar1->Position(), 1);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, "Founded *.asf: 3");
    EXPECT_EQ(dialogs_.messages[0].caption, "Information");
    EXPECT_EQ(platform::FlagValue(dialogs_.messages[0].icon), 64);
    EXPECT_EQ(streamCatalogue.ContainerPath(), path);
    EXPECT_EQ(streamCatalogue.StreamCount(), 3);
    EXPECT_EQ(streamCatalogue.EndCount(), 3);
}

TEST_F(MainWindowTest, CancellingTheDialogChangesNothing) {
    const std::string path = directory_.Write("music.dat", Container({10, 20}));
    OpenFile(path);
    Form1->ListBox1->SetItemIndex(1);
    // A copy of the catalogue as it was, compared field by field after the cancelled dialog.
    const StreamCatalogue before = streamCatalogue;

    OpenFile(std::nullopt);

    ASSERT_EQ(dialogs_.openRequests.size(), 2u);
    // The second dialog opens pre-filled with the path of the last container.
    EXPECT_EQ(dialogs_.openRequests[1].fileName, path);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"music.dat1.asf", "music.dat2.asf"}));
    EXPECT_EQ(Form1->ListBox1->ItemIndex(), 1);
    EXPECT_EQ(Form1->StatusBar1->PanelText(), "music.dat");
    EXPECT_EQ(Form1->ProgressBar1->Position(), 1);
    EXPECT_EQ(streamCatalogue.ContainerPath(), before.ContainerPath());
    EXPECT_EQ(streamCatalogue.StreamStarts(), before.StreamStarts());
    EXPECT_EQ(streamCatalogue.StreamEnds(), before.StreamEnds());
    EXPECT_EQ(streamCatalogue.StreamCount(), 2);
    EXPECT_EQ(dialogs_.messages.size(), 1u);
}

TEST_F(MainWindowTest, AFailingScanIsReportedAndTheWindowStaysUsable) {
    testsupport::faults::ScopedClear clearFaults;
    const std::string path = directory_.Write("locked.dat", Container({10}));
    // Makes opening this path fail with EACCES, so the error text carries the matching system
    // message.
    testsupport::faults::FailOpen(path, EACCES);

    OpenFile(path);

    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, "Cannot open file \"" + path + "\". Permission denied.");
    EXPECT_EQ(dialogs_.messages[0].caption, Application().Title());
    EXPECT_EQ(dialogs_.messages[0].icon, platform::MessageBoxIcon::Stop);
    EXPECT_EQ(Form1->ListBox1->Count(), 0);
    // The status bar names the file even though its scan failed.
    EXPECT_EQ(Form1->StatusBar1->PanelText(), "locked.dat");
    EXPECT_FALSE(Application().Terminated());

    // With the injected fault removed, the same path scans normally, showing the failure left the
    // window usable.
    testsupport::faults::ClearAll();
    OpenFile(path);
    EXPECT_EQ(Rows(), std::vector<std::string>{"locked.dat1.asf"});
}

TEST_F(MainWindowTest, AFileGivenAtStartIsScannedOnceTheEventLoopRunsAndAMissingOneIsReported) {
    const std::string path = directory_.Write("music.dat", Container({10, 20}));
    // Only a path: nothing is written there, so opening it fails with ENOENT.
    const std::string missing = directory_ / "gone.dat";
    // Post defers the call until the event loop runs, as with a file given at start.
    Application().Post([&] { Form1->OpenContainer(path); });
    EXPECT_EQ(Form1->ListBox1->Count(), 0) << "nothing before the event loop runs";

    QCoreApplication::processEvents();

    EXPECT_EQ(Rows(), (std::vector<std::string>{"music.dat1.asf", "music.dat2.asf"}));
    EXPECT_EQ(Form1->StatusBar1->PanelText(), "music.dat");
    EXPECT_TRUE(dialogs_.openRequests.empty());
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, "Founded *.asf: 2");

    Application().Post([&] { Form1->OpenContainer(missing); });
    QCoreApplication::processEvents();

    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(dialogs_.messages[1].text,
              "Cannot open file \"" + missing + "\". No such file or directory.");
    EXPECT_EQ(dialogs_.messages[1].caption, Application().Title());
    EXPECT_EQ(dialogs_.messages[1].icon, platform::MessageBoxIcon::Stop);
    // The failed open leaves the list and the catalogue empty, not holding the previous file's two
    // streams.
    EXPECT_EQ(Form1->ListBox1->Count(), 0);
    EXPECT_EQ(streamCatalogue.StreamCount(), 0);
}

// Play, double-click, Enter in the list and Convert act on the selected row only. With no
// converter beside the program, each of them extracts the stream and then says so.
struct TriggerCase {
    // Names the instance in test output.
    const char* name;
    // Acts on the form; rowSelected tells it whether row 1 was selected beforehand.
    std::function<void(TForm1&, bool rowSelected)> trigger;
    const char* extractedFile;  // nullptr when the trigger starts no command
};

class MainWindowTriggerTest : public MainWindowTest,
                              public testing::WithParamInterface<TriggerCase> {
  protected:
    // Opens a two-stream file, clears its count message, and optionally selects row 1 before
    // firing the trigger.
    void Check(bool rowSelected) {
        OpenFile(directory_.Write("music.dat", Container({10, 20})));
        dialogs_.messages.clear();
        ShowAndFocus();
        if (rowSelected) {
            Form1->ListBox1->SetItemIndex(1);
        }

        GetParam().trigger(*Form1, rowSelected);

        // A command runs only when a row is selected and the trigger has a command; an example:
        // Play with no selection expects no message and no file.
        const bool commandRan = rowSelected && GetParam().extractedFile != nullptr;
        if (commandRan) {
            ASSERT_EQ(dialogs_.messages.size(), 1u);
            EXPECT_EQ(dialogs_.messages[0].text, "Can not find sx.exe");
            EXPECT_EQ(dialogs_.messages[0].caption, "Error");
            EXPECT_EQ(platform::FlagValue(dialogs_.messages[0].icon), 48);
        } else {
            EXPECT_TRUE(dialogs_.messages.empty());
        }
        // Each of the two files must exist only when it is the one this trigger's command
        // extracts, so Play must not leave toconvert.asf behind.
        for (const char* file : {"temp.asf", "toconvert.asf"}) {
            const bool expected = commandRan && std::string(file) == GetParam().extractedFile;
            EXPECT_EQ(platform::FileExists(directory_ / file), expected) << file;
        }
    }
};

TEST_P(MainWindowTriggerTest, RunsItsCommandOnTheSelectedRow) {
    Check(true);
}

TEST_P(MainWindowTriggerTest, DoesNothingWithoutASelectedRow) {
    Check(false);
}

void DoubleClickList(TForm1& form, bool rowSelected) {
    platform::TListBox& list = *form.ListBox1;
    // On the selected row, or on the empty space below the rows.
    const QPoint at = rowSelected
                          ? list.visualRect(list.model()->index(list.ItemIndex(), 0)).center()
                          : QPoint(20, list.viewport()->height() - 5);
    // With a row selected the double-click lands on that row's centre; otherwise it lands 5 pixels
    // above the viewport's bottom edge.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, MainWindowTriggerTest,
    testing::Values(
        TriggerCase{"PlayButton", [](TForm1& form, bool) { form.Button3->click(); }, "temp.asf"},
        TriggerCase{"DoubleClickInList", DoubleClickList, "temp.asf"},
        TriggerCase{"EnterInList",
                    [](TForm1& form, bool) {
                        form.ListBox1->setFocus();
                        QTest::keyClick(form.ListBox1, Qt::Key_Return);
                    },
                    "temp.asf"},
        TriggerCase{"OtherKeyInList",
                    [](TForm1& form, bool) {
                        form.ListBox1->setFocus();
                        QTest::keyClick(form.ListBox1, Qt::Key_P);
                    },
                    nullptr},
        TriggerCase{"ConvertButton", [](TForm1& form, bool) { form.Button5->click(); },
                    "toconvert.asf"},
        TriggerCase{"StopButton", [](TForm1& form, bool) { form.Button2->click(); }, nullptr}),
    [](const auto& row) { return std::string(row.param.name); });

// --- The list and the keyboard ---------------------------------------------------------------

struct ListKeyCase {
    const char* name;
    int streams;
    std::vector<Qt::Key> keys;
    int selected;  // the row selected afterwards
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const ListKeyCase& row, std::ostream* out) {
    *out << row.name;
}

class MainWindowListKeyTest : public MainWindowTest,
                              public testing::WithParamInterface<ListKeyCase> {};

TEST_P(MainWindowListKeyTest, KeysAfterAScanSelectAsInADesktopList) {
    const ListKeyCase& c = GetParam();
    OpenFile(directory_.Write("music.dat", Container(std::vector<int>(c.streams, 10))));
    ASSERT_EQ(Form1->ListBox1->Count(), c.streams);
    ShowAndFocus();
    // From "Open File" into the list, as a user gets there by keyboard.
    QTest::keyClick(Form1->Button1, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Form1->ListBox1);
    // Every case starts from no selection, so the first key decides the starting point, such as Up
    // going to the last row.
    ASSERT_EQ(Form1->ListBox1->ItemIndex(), -1);

    for (const Qt::Key key : c.keys) {
        QTest::keyClick(Form1->ListBox1, key);
    }

    EXPECT_EQ(Form1->ListBox1->ItemIndex(), c.selected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MainWindowListKeyTest,
    testing::Values(ListKeyCase{"FirstDownSelectsTheFirstRow", 3, {Qt::Key_Down}, 0},
                    ListKeyCase{
                        "SecondDownSelectsTheSecondRow", 3, {Qt::Key_Down, Qt::Key_Down}, 1},
                    ListKeyCase{"UpSelectsTheLastRow", 3, {Qt::Key_Up}, 2},
                    ListKeyCase{"HomeSelectsTheFirstRow", 3, {Qt::Key_Home}, 0},
                    ListKeyCase{"EndSelectsTheLastRow", 3, {Qt::Key_End}, 2},
                    ListKeyCase{"PageDownSelectsTheFirstRow", 3, {Qt::Key_PageDown}, 0},
                    ListKeyCase{"TypingSelectsTheFirstRowThatBeginsWithIt", 3, {Qt::Key_M}, 0},
                    ListKeyCase{"DownInAOneRowList", 1, {Qt::Key_Down}, 0},
                    ListKeyCase{"HomeInAOneRowList", 1, {Qt::Key_Home}, 0},
                    ListKeyCase{"EndInAOneRowList", 1, {Qt::Key_End}, 0},
                    ListKeyCase{"UpInAOneRowList", 1, {Qt::Key_Up}, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(MainWindowTest, AClickBelowTheLastRowKeepsTheSelectionAndPlayStillActsOnIt) {
    OpenFile(directory_.Write("music.dat", Container({10, 20})));
    dialogs_.messages.clear();
    ShowAndFocus();
    platform::TListBox& list = *Form1->ListBox1;
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                      list.visualRect(list.model()->index(1, 0)).center());
    ASSERT_EQ(list.ItemIndex(), 1);

    // A click 5 pixels above the viewport's bottom edge, below both rows.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(20, list.viewport()->height() - 5));

    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), &list);
    Form1->Button3->click();
    ASSERT_EQ(dialogs_.messages.size(), 1u) << "Play ran on the selected row";
    EXPECT_EQ(dialogs_.messages[0].text, "Can not find sx.exe");
}

// The control drawn once with the focus on it and once with the focus elsewhere.
std::pair<QImage, QImage> WithAndWithoutFocus(QWidget& control, QWidget& elsewhere) {
    control.setFocus(Qt::OtherFocusReason);
    const QImage focused = control.grab().toImage();
    elsewhere.setFocus(Qt::OtherFocusReason);
    return {focused, control.grab().toImage()};
}

TEST_F(MainWindowTest, TheFocusedControlShowsAFocusFrameFromTheStart) {
    ShowAndFocus();
    ASSERT_EQ(QApplication::focusWidget(), Form1->Button1);
    // Open File is grabbed with the focus it gets at start and then compared with itself after the
    // focus moves to Stop.
    const QImage openFileAtStart = Form1->Button1->grab().toImage();
    Form1->Button2->setFocus(Qt::OtherFocusReason);
    EXPECT_NE(openFileAtStart, Form1->Button1->grab().toImage()) << "Open File at the start";

    const auto emptyList = WithAndWithoutFocus(*Form1->ListBox1, *Form1->Button1);
    EXPECT_NE(emptyList.first, emptyList.second) << "the empty list";

    OpenFile(directory_.Write("music.dat", Container({10, 20})));
    const auto listWithRows = WithAndWithoutFocus(*Form1->ListBox1, *Form1->Button1);
    EXPECT_NE(listWithRows.first, listWithRows.second) << "the list with rows, none selected";
}

// A container of nothing but tiny streams, back to back: the most rows a file of its size holds.
TEST_F(MainWindowTest, ADenseContainerIsListedWholeAndTheListMatchesTheCatalogueAtEveryPump) {
    // With no lead-in and 9 bytes a stream, the file is 900000 bytes and stream i starts at 9 * i.
    constexpr int kStreams = 100000;
    std::string bytes;
    for (int i = 0; i < kStreams; ++i) {
        bytes += std::string("SCHlSCEl\x08", 9);
    }
    const std::string path = directory_.Write("dense.dat", bytes);
    // A timer without delay runs at every pump of the window, and checks the list there.
    int pumps = 0;
    QTimer atEveryPump;
    // A zero interval fires whenever the event loop is pumped, here at the pumps inside the scan.
    atEveryPump.setInterval(0);
    QObject::connect(&atEveryPump, &QTimer::timeout, [&] {
        ++pumps;
        // A failing ASSERT here returns only from this lambda, but still marks the test failed.
        ASSERT_EQ(Form1->ListBox1->Count(), streamCatalogue.StreamCount());
        ASSERT_EQ(streamCatalogue.EndCount(), streamCatalogue.StreamCount());
    });
    atEveryPump.start();

    OpenFile(path);
    atEveryPump.stop();

    EXPECT_GT(pumps, 0);
    ASSERT_EQ(Form1->ListBox1->Count(), kStreams);
    EXPECT_EQ(streamCatalogue.StreamCount(), kStreams);
    EXPECT_EQ(Form1->ListBox1->Item(0), "dense.dat1.asf");
    EXPECT_EQ(Form1->ListBox1->Item(kStreams - 1), "dense.dat100000.asf");
    // The last stream starts at 9 * 99999 = 899991 and ends at 900000, the file's size.
    EXPECT_EQ(streamCatalogue.StreamStarts()[kStreams - 1], 9 * (kStreams - 1));
    EXPECT_EQ(streamCatalogue.StreamEnds()[kStreams - 1], 9 * kStreams);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, "Founded *.asf: 100000");
    EXPECT_EQ(Form1->ProgressBar1->Position(), 1);
}

TEST_F(MainWindowTest, HelpSupportOpensTheHelpWindowModally) {
    bool wasModal = false;
    // Runs inside the modal loop started by the Help / Support click; closing the help window lets
    // that click return.
    QTimer::singleShot(0, Form1, [&] {
        wasModal = HelpSupport != nullptr && QApplication::activeModalWidget() == HelpSupport;
        if (HelpSupport != nullptr) {
            HelpSupport->Close();
        }
    });
    Form1->show();
    Form1->Button4->click();
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(dialogs_.messages.empty());
}

// A close request served at one of the scan's pumps lets the scan finish, its count message
// included, with the window still up; the program ends when control is back in the loop.
TEST_F(MainWindowTest, ClosingDuringAScanEndsTheProgramOnlyAfterTheScansMessageBox) {
    // Two fillers of 300000 bytes give a file of 16 + 2 * 300009 = 600034 bytes.
    const std::string path = directory_.Write("big.dat", Container({300000, 300000}));
    std::vector<std::string> log;
    // Kept because Form1 is null once Run returns.
    TForm1* form = Form1;
    // The answer is queued directly, since the click must happen inside Run's loop rather than
    // here.
    dialogs_.openAnswers.push_back(path);
    dialogs_.onOpenDialog = [&](const auto&) {
        // The close event only waits in the queue until the scan pumps events.
        QCoreApplication::postEvent(form, new QCloseEvent);
    };
    dialogs_.onMessage = [&](const auto& message) {
        log.push_back(message.text + (Application().Terminated() ? ", end requested" : "") +
                      (form->isVisible() ? ", window up" : ""));
        log.push_back(std::to_string(form->ListBox1->Count()) + " rows");
    };
    // Fires once Run's loop has started, so the scan runs inside the loop.
    QTimer::singleShot(0, form, [form] { form->Button1->click(); });

    Application().Run();
    log.push_back("run returned");

    EXPECT_THAT(
        log, ElementsAre("Founded *.asf: 2, end requested, window up", "2 rows", "run returned"));
    // Run returned with the form gone, so the close ended the program after the count message.
    EXPECT_EQ(Form1, nullptr);
}

}  // namespace
