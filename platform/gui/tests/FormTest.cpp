/*
 * Exercises the GUI layer's forms, buttons, list box, popup menu, progress bar, status bar,
 * drag-and-drop and open dialog by sending Qt events to the widgets and checking what they show
 * and report. FormTest initializes the application before each test and routes message boxes and
 * file dialogs through a fake, so nothing real opens and the tests can read what would have been
 * shown or asked. ListBoxTest and PopupMenuTest build on it, each SetUp calling its base first and
 * then adding to the same form and list. Parameterized suites run tables of cases (frames, keys,
 * selection steps, drops) through single test bodies. Modal tests queue their actions on a
 * zero-delay timer because ShowModal blocks until the form closes.
 */
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/Errors.h"
#include "platform/gui/Application.h"
#include "platform/gui/Controls.h"
#include "platform/gui/DialogSeam.h"
#include "platform/gui/Form.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/OpenDialog.h"
#include "platform/gui/PopupMenu.h"
#include "tests/support/FakeDialogs.h"

using platform::Application;

namespace {

// Shared fixture: every test gets a freshly initialized application, and its forms are destroyed
// after the test body.
class FormTest : public testing::Test {
  protected:
    // Runs before the test body, so the application is ready before any form is constructed.
    void SetUp() override { Application().Initialize(); }
    void TearDown() override { Application().DestroyForms(); }

    // Holds the recorded messages and open-dialog requests, and the scripted open answers. It is
    // declared before seam_, so it is constructed before the seam that refers to it and destroyed
    // after it.
    testsupport::FakeDialogs dialogs_;
    // Points the dialog seam at dialogs_ for the fixture's lifetime. Test 215 relies on this: a
    // failing button handler's message lands in dialogs_.messages.
    platform::ScopedDialogSeam seam_{dialogs_};
};

// Checks the window is a fixed frame. It keeps the system menu, close and minimise buttons, has no
// maximise or help button, and is filled with the Button palette role.
TEST_F(FormTest, HasAFixedBorderWithCloseAndMinimiseButNoMaximiseOrHelp) {
    platform::TForm form;
    form.SetClientSize(314, 210);
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Window));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
    // Minimum and maximum both equal the 314×210 client size just set, which is what stops the
    // user from resizing the form.
    EXPECT_EQ(form.minimumSize(), QSize(314, 210));
    EXPECT_EQ(form.maximumSize(), QSize(314, 210));
    EXPECT_EQ(form.backgroundRole(), QPalette::Button);
    EXPECT_TRUE(form.autoFillBackground());
}

// The outer top-left set before show is where the frame lands, while geometry(), the client area,
// keeps the client size.
TEST_F(FormTest, OuterPositionAndSizeAreKept) {
    platform::TForm form;
    form.SetClientSize(249, 312);
    form.SetOuterPosition(553, 90);
    form.show();
    EXPECT_EQ(form.OuterBounds().topLeft(), QPoint(553, 90));
    EXPECT_EQ(form.geometry().size(), QSize(249, 312));
    // The outer frame holds the client area, which the desktop's frame (if any) surrounds.
    EXPECT_TRUE(form.OuterBounds().contains(form.geometry()));
}

// One frame rectangle and where KeptInside should leave it; the expected size is always the input
// size.
struct KeptInsideCase {
    const char* name;
    QRect outer;
    QPoint kept;  // the top-left corner afterwards
};

class KeptInsideTest : public testing::TestWithParam<KeptInsideCase> {};

// On a second screen to the right of a first one, its available area below a top panel.
TEST_P(KeptInsideTest, MovesTheFrameJustFarEnoughToLieInside) {
    // QRect right and bottom are inclusive, so this area covers x 1280..2303 and y 30..767; the
    // rows below use 2304 and 768 as the exclusive edges.
    const QRect available(1280, 30, 1024, 738);
    // Worked example "PastTheRightEdge": 2200 + 318 = 2518 passes 2304, so the left edge moves to
    // 2304 − 318 = 1986 and y stays 90.
    const QRect kept = platform::KeptInside(GetParam().outer, available);
    EXPECT_EQ(kept.topLeft(), GetParam().kept);
    // Every row asserts the size unchanged, so KeptInside only moves the frame.
    EXPECT_EQ(kept.size(), GetParam().outer.size());
}

// "OnTheScreenToTheLeft" starts at x 1100, left of 1280, and is moved right to 1280.
// "UnderTheTopPanel" starts at y 0, above 30, and is moved down to 30.
INSTANTIATE_TEST_SUITE_P(
    Frames, KeptInsideTest,
    testing::Values(
        KeptInsideCase{"AlreadyInside", QRect(1833, 90, 318, 240), QPoint(1833, 90)},
        KeptInsideCase{"TouchingEveryEdge", QRect(1280, 30, 1024, 738), QPoint(1280, 30)},
        KeptInsideCase{"PastTheRightEdge", QRect(2200, 90, 318, 240), QPoint(2304 - 318, 90)},
        KeptInsideCase{"PastTheBottomEdge", QRect(1833, 700, 318, 240), QPoint(1833, 768 - 240)},
        KeptInsideCase{"OnTheScreenToTheLeft", QRect(1100, 90, 318, 240), QPoint(1280, 90)},
        KeptInsideCase{"UnderTheTopPanel", QRect(1833, 0, 318, 240), QPoint(1833, 30)},
        // The title bar must stay in reach: the top-left corner wins.
        KeptInsideCase{"LargerThanTheScreen", QRect(1500, 100, 1500, 900), QPoint(1280, 30)}),
    [](const auto& row) { return std::string(row.param.name); });

// PlaceOnScreen keeps a position whose frame fits in the primary screen's available area. It
// shifts a position that would overhang until the frame's bottom-right meets the area's
// bottom-right.
TEST_F(FormTest, PlaceOnScreenKeepsTheDesignedPositionWhereTheWindowFitsAndMovesItInElsewhere) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    platform::TForm fits;
    fits.SetClientSize(100, 80);
    fits.PlaceOnScreen(available.left() + 10, available.top() + 20);
    fits.show();
    // Compared on OuterBounds, so the designed position is the frame's corner, not the client
    // area's.
    EXPECT_EQ(fits.OuterBounds().topLeft(), available.topLeft() + QPoint(10, 20));

    platform::TForm reachesPast;
    reachesPast.SetClientSize(100, 80);
    // Starts 50 px left of and 10 px above the available corner with a client area of 100×80, so
    // the frame overhangs both edges and must be moved on both axes.
    reachesPast.PlaceOnScreen(available.right() - 50, available.bottom() - 10);
    reachesPast.show();
    EXPECT_EQ(reachesPast.OuterBounds().bottomRight(), available.bottomRight());
}

// WindowFont(11) yields a font 13 px high. A new form defaults to pixel size 11, and
// SetFontCharacterHeight sets the pixel size directly (10 gives 10).
TEST_F(FormTest, TheWindowFontHasTheDesignedTextHeight) {
    const QFont font = platform::WindowFont(11);
    EXPECT_EQ(QFontInfo(font).family(), "DejaVu Sans");
    EXPECT_EQ(QFontMetrics(font).height(), 13);

    platform::TForm form;
    EXPECT_EQ(form.font().pixelSize(), 11);
    form.SetFontCharacterHeight(10);
    EXPECT_EQ(form.font().pixelSize(), 10);
}

// While ShowModal runs, the form is the active modal widget and Escape leaves it open. Only Close
// ends the showing, returning Cancel and leaving no modal widget.
TEST_F(FormTest, ShowModalBlocksOtherWindowsUntilClosedAndEscapeDoesNotEndIt) {
    platform::TForm owner;
    owner.show();
    platform::TForm form;
    std::vector<std::string> seen;
    // ShowModal does not return until the form closes, so these steps must be queued. The
    // zero-delay timer fires inside the modal event loop, and parenting it to form ties it to the
    // form's lifetime.
    QTimer::singleShot(0, &form, [&] {
        seen.push_back(QApplication::activeModalWidget() == &form ? "modal" : "not modal");
        QTest::keyClick(&form, Qt::Key_Escape);
        // Recorded right after the key, before Close, so "open after Escape" shows that Escape
        // itself did not hide the form.
        seen.push_back(form.isVisible() ? "open after Escape" : "closed by Escape");
        // Without this Close, nothing ends the modal loop, ShowModal never returns and the test
        // hangs.
        form.Close();
    });

    const int result = form.ShowModal();

    // Closing without setting a modal result yields kModalResultCancel.
    EXPECT_EQ(result, platform::kModalResultCancel);
    EXPECT_EQ(seen, (std::vector<std::string>{"modal", "open after Escape"}));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Alt+F4 sent to a focused button closes the form just as the close box does, and it does not run
// the button's onClick (clicks stays 0).
TEST_F(FormTest, AltF4OnAFocusedControlEndsTheModalShowingLikeTheCloseBox) {
    platform::TForm form;
    auto* button = new platform::TButton(&form);
    int clicks = 0;
    button->onClick = [&] { ++clicks; };
    bool closedByTheKey = false;
    QTimer::singleShot(0, &form, [&] {
        button->setFocus();
        QTest::keyClick(button, Qt::Key_F4, Qt::AltModifier);
        // Read before the Close below, so it reflects only the key's effect.
        closedByTheKey = !form.isVisible();
        // Ends the modal loop even if Alt+F4 left the form open, so a failing case reports instead
        // of hanging.
        form.Close();
    });

    EXPECT_EQ(form.ShowModal(), platform::kModalResultCancel);
    EXPECT_TRUE(closedByTheKey);
    EXPECT_EQ(clicks, 0);
}

// SetModalResult alone ends ShowModal: the call returns that value and the form is hidden.
TEST_F(FormTest, SettingAModalResultEndsTheModalShowing) {
    platform::TForm form;
    QTimer::singleShot(0, &form, [&] { form.SetModalResult(platform::kModalResultOk); });
    EXPECT_EQ(form.ShowModal(), platform::kModalResultOk);
    EXPECT_FALSE(form.isVisible());
}

// Keys on a focused button: which ones click it.
struct ButtonKeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Expected number of onClick calls after the key: 1 for keys that press the button, 0
    // otherwise.
    int clicks;
};

class ButtonKeyTest : public testing::TestWithParam<ButtonKeyCase> {};

// Return, keypad Enter and Space each click a focused button once. Escape, a letter and Return
// with Alt do not click it.
TEST_P(ButtonKeyTest, ClicksOnlyOnEnterAndSpace) {
    // ButtonKeyTest derives from testing::TestWithParam, not FormTest, so it initializes the
    // application itself. It also has no dialog fake and no DestroyForms teardown.
    Application().Initialize();
    platform::TForm form;
    auto* button = new platform::TButton(&form);
    int clicks = 0;
    button->onClick = [&] { ++clicks; };
    form.show();
    button->setFocus();

    QTest::keyClick(button, GetParam().key, GetParam().modifiers);

    EXPECT_EQ(clicks, GetParam().clicks);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ButtonKeyTest,
    testing::Values(ButtonKeyCase{"Return", Qt::Key_Return, Qt::NoModifier, 1},
                    ButtonKeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, 1},
                    ButtonKeyCase{"Space", Qt::Key_Space, Qt::NoModifier, 1},
                    ButtonKeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, 0},
                    ButtonKeyCase{"Letter", Qt::Key_O, Qt::NoModifier, 0},
                    ButtonKeyCase{"AltReturn", Qt::Key_Return, Qt::AltModifier, 0}),
    [](const auto& row) { return std::string(row.param.name); });

// SetCaption keeps the caption as given, trailing blank included. The widget text doubles each '&'
// ("Save & Go " becomes "Save && Go ") so Qt draws the ampersand instead of treating it as a
// shortcut mark.
TEST_F(FormTest, AButtonCaptionIsShownAsWrittenWithoutAccelerator) {
    platform::TForm form;
    platform::TButton button(&form);
    button.SetCaption("Save & Go ");
    EXPECT_EQ(button.Caption(), "Save & Go ");
    EXPECT_EQ(button.text(), "Save && Go ");
}

// An exception thrown from onClick is reported once as a Stop message carrying the error's text.
// The button keeps working: the second click reaches the handler again and adds no message.
TEST_F(FormTest, AFailingButtonHandlerIsReportedAndTheButtonStaysUsable) {
    platform::TForm form;
    platform::TButton button(&form);
    int calls = 0;
    button.onClick = [&] {
        if (++calls == 1) {
            throw platform::StreamReadError();
        }
    };
    button.click();
    button.click();
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, "Stream read error.");
    EXPECT_EQ(dialogs_.messages[0].icon, platform::MessageBoxIcon::Stop);
}

// Puts a 169×161 list at (8, 8) on a shown form with keyboard focus. Row texts come from a
// callback reading rows_, and textsAsked_ counts every callback call so tests can see which texts
// the list asks for.
class ListBoxTest : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        list_ = new platform::TListBox(&form_);
        platform::PlaceControl(*list_, 8, 8, 169, 161);
        // rows_.at throws for an index past its end, so rows_ must hold at least as many entries
        // as rows added to the list.
        list_->SetRowText([this](std::int32_t index) {
            ++textsAsked_;
            return rows_.at(static_cast<std::size_t>(index));
        });
        form_.show();
        list_->setFocus();
    }

    // Shows these rows, added in one step.
    void Show(std::vector<std::string> rows) {
        // rows_ is replaced before Clear and AddRows, so any text the list asks for while rows are
        // added comes from the new rows.
        rows_ = std::move(rows);
        list_->Clear();
        list_->AddRows(static_cast<std::int32_t>(rows_.size()));
    }

    // Gives a row's centre in viewport coordinates, the space mouse events on viewport() expect.
    QPoint CentreOfRow(int row) const {
        return list_->visualRect(list_->model()->index(row, 0)).center();
    }

    platform::TForm form_;
    // Created with form_ as parent, so the form owns it; the fixture keeps only a raw pointer.
    platform::TListBox* list_ = nullptr;
    std::vector<std::string> rows_;
    int textsAsked_ = 0;
};

// Item returns each row's string byte for byte and each row is 13 px tall. Nothing is selected at
// first (-1). Item returns "" for indexes outside 0..Count−1, and Clear empties the list and drops
// the selection.
TEST_F(ListBoxTest, KeepsRowsInOrderWithTheirExactBytesAndThirteenPixelRows) {
    const std::vector<std::string> rows = {"b.dat1.asf", "a.dat2.asf", "\xff\xfe odd.dat3.asf"};
    Show(rows);
    ASSERT_EQ(list_->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list_->Item(i), rows[static_cast<std::size_t>(i)]);
        EXPECT_EQ(list_->visualRect(list_->model()->index(i, 0)).height(), 13);
    }
    EXPECT_EQ(list_->ItemIndex(), -1);
    EXPECT_EQ(list_->Item(3), "");
    EXPECT_EQ(list_->Item(-1), "");

    list_->SetItemIndex(1);
    EXPECT_EQ(list_->ItemIndex(), 1);
    list_->Clear();
    EXPECT_EQ(list_->Count(), 0);
    EXPECT_EQ(list_->ItemIndex(), -1);
}

TEST_F(ListBoxTest, AsksForTheTextsOfTheRowsItShowsOnly) {
    // rows_ is filled to 200000 first so that any row the list asks for has a text.
    rows_.assign(200000, "row.asf");
    // Two AddRows calls of 100000 give Count 200000, so AddRows appends rather than replaces.
    list_->AddRows(100000);
    list_->AddRows(100000);
    // Pending layout and a forced repaint make the list draw its visible rows, so at least one
    // text must have been asked for.
    QApplication::processEvents();
    list_->repaint();

    EXPECT_EQ(list_->Count(), 200000);
    // The list shows about a dozen rows; a list that kept a text per row would ask for all.
    EXPECT_GT(textsAsked_, 0);
    EXPECT_LT(textsAsked_, 1000);
}

// onKeyPress sees each typed character before the list acts on it: 'g' arrives while the selection
// is still -1, and the list then selects "gamma" (2). Up moves to "beta" (1) without calling the
// handler. Return calls it with 13 and leaves the selection on 1.
TEST_F(ListBoxTest, TheKeyPressHandlerSeesEveryCharacterFirstAndTheListStillActsOnIt) {
    Show({"alpha", "beta", "gamma"});
    std::vector<std::pair<int, int>> seen;  // the character, and the selected row at that time
    list_->onKeyPress = [&](char& key) { seen.emplace_back(key, list_->ItemIndex()); };

    QTest::keyClick(list_, Qt::Key_G);       // typed prefix selects "gamma"
    QTest::keyClick(list_, Qt::Key_Up);      // arrow moves to "beta"; no character
    QTest::keyClick(list_, Qt::Key_Return);  // Enter reaches the handler as 13

    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{'g', -1}, {13, 1}}));
    EXPECT_EQ(list_->ItemIndex(), 1);
}

TEST_F(ListBoxTest, AHandlerThatClearsTheKeySwallowsIt) {
    Show({"alpha", "beta"});
    // Setting key to 0 stops the list from acting: without this, 'b' would select "beta", but the
    // selection stays -1.
    list_->onKeyPress = [](char& key) { key = 0; };
    QTest::keyClick(list_, Qt::Key_B);
    EXPECT_EQ(list_->ItemIndex(), -1);
}

// The single click selects row 1 first; the double click then calls onDblClick, which reads
// ItemIndex as 1.
TEST_F(ListBoxTest, ADoubleClickRunsTheHandlerWithTheClickedRowSelected) {
    Show({"first", "second"});
    // -2 differs from -1 (no selection) and from every row, so a handler that never ran fails the
    // check.
    int selectedAtDoubleClick = -2;
    list_->onDblClick = [&] { selectedAtDoubleClick = list_->ItemIndex(); };
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, Qt::NoModifier, CentreOfRow(1));
    QTest::mouseDClick(list_->viewport(), Qt::LeftButton, Qt::NoModifier, CentreOfRow(1));
    EXPECT_EQ(selectedAtDoubleClick, 1);
}

// A step of the user's in the list: a click on a row with modifiers, or a key with modifiers.
struct SelectionStep {
    // A value of 0 or more means a click on that row; -1 means the step is the key below.
    int row;  // clicked; -1 for a key
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// key is set to Qt::Key_unknown and is ignored, because row is 0 or more.
SelectionStep Click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {row, Qt::Key_unknown, modifiers};
}

// row -1 marks the step as a key press, sent to the list instead of a click on the viewport.
SelectionStep Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {-1, key, modifiers};
}

struct SelectionCase {
    const char* name;
    std::vector<SelectionStep> steps;
    // Compared element by element with SelectedRows, so the rows must be listed in the order
    // SelectedRows returns them; every row here is written in ascending order.
    std::vector<std::int32_t> selected;
    std::int32_t itemIndex;
};

class ListBoxSelectionTest : public ListBoxTest,
                             public testing::WithParamInterface<SelectionCase> {};

// Runs the steps in order, clicks on the viewport at a row's centre and keys on the list. It then
// checks which rows are selected and which one ItemIndex reports as current.
TEST_P(ListBoxSelectionTest, SelectsSeveralRowsAsADesktopListAndActsOnTheCurrentOne) {
    Show({"r0", "r1", "r2", "r3", "r4"});
    for (const SelectionStep& step : GetParam().steps) {
        if (step.row >= 0) {
            QTest::mouseClick(list_->viewport(), Qt::LeftButton, step.modifiers,
                              CentreOfRow(step.row));
        } else {
            QTest::keyClick(list_, step.key, step.modifiers);
        }
    }
    EXPECT_EQ(list_->SelectedRows(), GetParam().selected);
    EXPECT_EQ(list_->ItemIndex(), GetParam().itemIndex);
}

// In "TheCurrentRowCtrlClickedOffLeavesTheFirstSelectedOne", rows 1, 3 and 4 are selected with 4
// current, and Ctrl-clicking 4 again leaves {1, 3}. ItemIndex then reports 1, the lowest selected
// row, not 3. "CtrlSpaceAddsTheRowThatCtrlDownMovedTo" shows that Ctrl+Down moves the current row
// without selecting it.
INSTANTIATE_TEST_SUITE_P(
    Steps, ListBoxSelectionTest,
    testing::Values(
        SelectionCase{"AClickSelectsOneRow", {Click(2)}, {2}, 2},
        SelectionCase{"CtrlClickAddsARowWhichBecomesCurrent",
                      {Click(1), Click(3, Qt::ControlModifier)},
                      {1, 3},
                      3},
        SelectionCase{
            "ShiftClickSelectsTheRange", {Click(1), Click(3, Qt::ShiftModifier)}, {1, 2, 3}, 3},
        SelectionCase{
            "ShiftDownExtendsFromTheRow",
            {Click(1), Key(Qt::Key_Down, Qt::ShiftModifier), Key(Qt::Key_Down, Qt::ShiftModifier)},
            {1, 2, 3},
            3},
        SelectionCase{"CtrlASelectsAllAndKeepsTheCurrentRow",
                      {Click(1), Key(Qt::Key_A, Qt::ControlModifier)},
                      {0, 1, 2, 3, 4},
                      1},
        SelectionCase{"CtrlSpaceAddsTheRowThatCtrlDownMovedTo",
                      {Click(1), Key(Qt::Key_Down, Qt::ControlModifier),
                       Key(Qt::Key_Space, Qt::ControlModifier)},
                      {1, 2},
                      2},
        SelectionCase{"TheCurrentRowCtrlClickedOffLeavesTheFirstSelectedOne",
                      {Click(1), Click(3, Qt::ControlModifier), Click(4, Qt::ControlModifier),
                       Click(4, Qt::ControlModifier)},
                      {1, 3},
                      1},
        SelectionCase{"APlainClickAfterSeveralSelectsOnlyThatRow",
                      {Click(1), Click(3, Qt::ControlModifier), Click(4)},
                      {4},
                      4},
        SelectionCase{
            "EveryRowCtrlClickedOffLeavesNone", {Click(1), Click(1, Qt::ControlModifier)}, {}, -1},
        SelectionCase{"ShiftDownWithNothingSelectedSelectsTheFirstRow",
                      {Key(Qt::Key_Down, Qt::ShiftModifier)},
                      {0},
                      0}),
    [](const auto& row) { return std::string(row.param.name); });

// Tooltip texts come from SetRowHint only when ToolTipRole data is asked for a row, never while
// painting. An empty hint gives no tooltip at all, and the list widget's own toolTip stays empty.
TEST_F(ListBoxTest, ARowsTooltipIsAskedForThatRowOnlyWhenItIsWanted) {
    Show({"first", "second", "third"});
    std::vector<std::int32_t> asked;
    list_->SetRowHint([&](std::int32_t index) {
        asked.push_back(index);
        // Row 2 returns an empty string to check the no-tooltip case below.
        return index == 2 ? std::string() : "hint " + std::to_string(index);
    });
    list_->repaint();
    EXPECT_TRUE(asked.empty()) << "drawing the list asks for no tooltip";

    const QAbstractItemModel& model = *list_->model();
    EXPECT_EQ(model.data(model.index(1, 0), Qt::ToolTipRole).toString().toStdString(), "hint 1");
    EXPECT_FALSE(model.data(model.index(2, 0), Qt::ToolTipRole).isValid()) << "an empty hint";
    // Exactly the two rows whose data was asked for, in the order asked.
    EXPECT_EQ(asked, (std::vector<std::int32_t>{1, 2}));
    EXPECT_TRUE(list_->toolTip().isEmpty()) << "the list itself has no hint";
}

// Adds a two-entry popup menu to the list. onPopup logs the current row and enables "Second" only
// when a row is selected, and the log records popups and choices in the order they happen.
class PopupMenuTest : public ListBoxTest {
  protected:
    void SetUp() override {
        ListBoxTest::SetUp();
        menu_ = new platform::TPopupMenu(&form_);
        // Captions with '&' and '…' are read back unchanged by Caption().
        first_ = menu_->AddItem("First1", "First & best");
        second_ = menu_->AddItem("Second1", "Second…");
        first_->onClick = [this] { log_.push_back("first"); };
        second_->onClick = [this] { log_.push_back("second"); };
        // Runs as the menu opens, before any entry can be chosen, so the enabled state always
        // reflects the row current at that moment.
        menu_->onPopup = [this] {
            log_.push_back("popup at row " + std::to_string(list_->ItemIndex()));
            second_->SetEnabled(list_->ItemIndex() >= 0);
        };
        list_->SetPopupMenu(menu_);
        Show({"alpha", "beta", "gamma"});
    }

    void TearDown() override {
        // Hides a menu left open, for example after a failed assertion, before the base teardown
        // runs.
        menu_->hide();
        ListBoxTest::TearDown();
    }

    // Chooses an entry of the open menu with the mouse, as the user does.
    void Choose(platform::TMenuItem* item) {
        // An ASSERT inside a helper returns only from this helper, not from the calling test.
        ASSERT_TRUE(menu_->isVisible());
        // Clicks the centre of the entry's rectangle within the menu, as a user's click would
        // land.
        QTest::mouseClick(menu_, Qt::LeftButton, Qt::NoModifier,
                          menu_->actionGeometry(item).center());
    }

    platform::TPopupMenu* menu_ = nullptr;
    platform::TMenuItem* first_ = nullptr;
    platform::TMenuItem* second_ = nullptr;
    std::vector<std::string> log_;
};

// A right click on row 1 selects it, and the context-menu request then opens the menu at that
// point in global coordinates. Choosing "Second" closes the menu after onPopup logged row 1.
TEST_F(PopupMenuTest, ARightClickOnARowSelectsItAndOpensTheMenuWhereTheClickWas) {
    const QPoint at = CentreOfRow(1);
    QTest::mouseClick(list_->viewport(), Qt::RightButton, Qt::NoModifier, at);
    // Sent after the click, so the row is already selected when onPopup reads ItemIndex.
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, list_->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list_->viewport(), &request);

    ASSERT_TRUE(menu_->isVisible());
    EXPECT_EQ(menu_->pos(), list_->viewport()->mapToGlobal(at));
    EXPECT_EQ(first_->Caption(), "First & best");
    EXPECT_EQ(second_->Caption(), "Second…");
    Choose(second_);

    EXPECT_FALSE(menu_->isVisible());
    EXPECT_EQ(log_, (std::vector<std::string>{"popup at row 1", "second"}));
}

// The Menu key and Shift+F10 both open the menu at the bottom-left of the current row, mapped to
// global coordinates. F10 without Shift opens nothing.
TEST_F(PopupMenuTest, TheMenuKeyAndShiftF10OpenTheMenuUnderTheCurrentRow) {
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()},
          std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
        log_.clear();
        // Reset on each pass so both keys anchor to row 2 and onPopup logs "popup at row 2".
        list_->SetItemIndex(2);
        QTest::keyClick(list_, key, modifiers);

        ASSERT_TRUE(menu_->isVisible()) << key;
        const QRect row = list_->visualRect(list_->model()->index(2, 0));
        EXPECT_EQ(menu_->pos(), list_->viewport()->mapToGlobal(row.bottomLeft()));
        Choose(first_);
        EXPECT_EQ(log_, (std::vector<std::string>{"popup at row 2", "first"})) << key;
    }
    QTest::keyClick(list_, Qt::Key_F10);
    EXPECT_FALSE(menu_->isVisible()) << "F10 alone";
}

// With no row selected, onPopup disables "Second", so clicking it calls no handler and the log
// holds only the popup line.
TEST_F(PopupMenuTest, ADisabledEntryCannotBeChosen) {
    QTest::keyClick(list_, Qt::Key_Menu);
    ASSERT_FALSE(second_->Enabled()) << "no row selected";
    Choose(second_);
    EXPECT_EQ(log_, (std::vector<std::string>{"popup at row -1"}));
}

// Defaults are 0, 100 and 0 with no text. A maximum below the minimum throws platform::Error and
// leaves both limits as they were. Position keeps the raw value set, while value() is clamped:
// 5000 gives 1000 and 0 gives the minimum 1.
TEST_F(FormTest, AProgressBarRefusesAMinimumAboveItsMaximumAndClampsItsPosition) {
    platform::TForm form;
    platform::TProgressBar bar(&form);
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_FALSE(bar.isTextVisible());

    bar.SetMin(1);
    try {
        bar.SetMax(0);
        FAIL() << "a maximum below the minimum was accepted";
    } catch (const platform::Error& error) {
        EXPECT_STREQ(error.what(), "TProgressBar property out of range");
    }
    EXPECT_EQ(bar.Min(), 1);
    EXPECT_EQ(bar.Max(), 100);

    bar.SetMax(1000);
    bar.SetPosition(5000);
    EXPECT_EQ(bar.Position(), 5000);
    EXPECT_EQ(bar.value(), 1000);
    bar.SetPosition(0);
    EXPECT_EQ(bar.value(), 1);
}

// Qt would draw a bar whose minimum equals its maximum as a busy indicator, a moving chunk; the
// user must see the same empty bar as at the start of any range.
TEST_F(FormTest, AProgressBarWithAnEmptyRangeIsDrawnEmptyWithoutABusyIndicator) {
    // Three bars of equal size, 297×9, so their grabbed images can be compared pixel for pixel.
    platform::TForm form;
    platform::TProgressBar emptyRange(&form);
    platform::PlaceControl(emptyRange, 8, 8, 297, 9);
    // Min and max are both 1, the empty range the test name speaks of.
    emptyRange.SetMin(1);
    emptyRange.SetMax(1);
    emptyRange.SetPosition(1);
    platform::TProgressBar atItsStart(&form);
    platform::PlaceControl(atItsStart, 8, 30, 297, 9);
    atItsStart.SetMin(1);
    atItsStart.SetMax(100);
    atItsStart.SetPosition(1);
    platform::TProgressBar halfWay(&form);
    platform::PlaceControl(halfWay, 8, 52, 297, 9);
    halfWay.SetPosition(50);
    form.show();

    const QImage drawn = emptyRange.grab().toImage();
    EXPECT_EQ(drawn, atItsStart.grab().toImage());
    // The comparison can see a chunk at all: a bar half full is drawn differently.
    EXPECT_NE(drawn, halfWay.grab().toImage());
}

// The bar has no size grip and a font other than the form's. Its single panel, the child label
// "Panel0", spans all but at most 20 px of the 314 px bar. PanelText returns the whole
// 204-character text even though it cannot be shown in full.
TEST_F(FormTest, AStatusBarHasOnePanelAcrossItsWholeWidthAndNoSizeGrip) {
    platform::TForm form;
    form.SetClientSize(314, 210);
    auto* bar = new platform::TStatusBar(&form);
    platform::PlaceControl(*bar, 0, 188, 314, 22);
    // 200 characters plus ".dat" is far wider than 314 px, so the panel cannot simply grow to fit
    // the text.
    const std::string longName(200, 'n');
    bar->SetPanelText(longName + ".dat");
    form.show();
    QApplication::processEvents();

    EXPECT_FALSE(bar->isSizeGripEnabled());
    EXPECT_EQ(bar->PanelText(), longName + ".dat");
    const auto* panel = bar->findChild<QLabel*>("Panel0");
    ASSERT_NE(panel, nullptr);
    EXPECT_GT(panel->width(), 314 - 20);
    EXPECT_NE(bar->font(), form.font());
}

TEST_F(FormTest, AStatusTextTooWideIsCutWithAnEllipsisAndTheToolTipHoldsItInFull) {
    platform::TForm form;
    form.SetClientSize(314, 210);
    auto* bar = new platform::TStatusBar(&form);
    platform::PlaceControl(*bar, 0, 188, 314, 22);
    form.show();
    const auto* panel = bar->findChild<QLabel*>("Panel0");
    ASSERT_NE(panel, nullptr);
    // Pending events are processed first, so the label text read is the one laid out for the
    // current width.
    const auto shown = [&] {
        QApplication::processEvents();
        return panel->text().toStdString();
    };
    // True when the drawn text's advance fits in the label's contents width, the check that the
    // elided text really fits.
    const auto fits = [&] {
        return panel->fontMetrics().horizontalAdvance(panel->text()) <=
               panel->contentsRect().width();
    };

    bar->SetPanelText("music.dat");
    EXPECT_EQ(shown(), "music.dat");
    EXPECT_EQ(bar->toolTip(), "") << "nothing is hidden";

    const std::string failure =
        "Cannot play \"junk.bin1.asf\": the header block has an unknown tag 0x7f at byte 52";
    // A notice takes the panel: PanelText reports it, the label shows its start cut with "…", and
    // the tooltip holds it in full.
    bar->ShowNotice(failure);
    EXPECT_EQ(shown().rfind("Cannot play \"junk.bin1.asf\": the", 0), 0u) << shown();
    // "…" takes 3 bytes in the UTF-8 string toStdString returns, hence the last 3 bytes are
    // compared.
    EXPECT_EQ(shown().substr(shown().size() - 3), "…");
    EXPECT_TRUE(fits());
    EXPECT_EQ(bar->toolTip().toStdString(), failure);
    EXPECT_EQ(bar->PanelText(), failure);

    // After the notice is cleared, a text that fits shows as written with no ellipsis.
    bar->ClearNotice();
    const std::string name = "Soundtrack, all languages.big";
    bar->SetPanelText(name);
    EXPECT_EQ(shown(), name);
    bar->SetSecondPanelText("Playing Soundtrack.big1.asf  0:12 / 1:23");
    EXPECT_EQ(shown().substr(shown().size() - 3), "…") << "the second panel takes the room";
    EXPECT_TRUE(fits());
    // When text is cut, the tooltip holds the first panel's full text and the second's, joined by
    // a newline.
    EXPECT_EQ(bar->toolTip().toStdString(), name + "\nPlaying Soundtrack.big1.asf  0:12 / 1:23");

    bar->SetSecondPanelText("");
    // Once the second panel is empty and the bar is 900 px wide, the name fits again and the
    // tooltip goes back to empty.
    bar->resize(900, bar->height());
    EXPECT_EQ(shown(), name) << "wide enough again";
    EXPECT_EQ(bar->toolTip(), "");
}

// "Panel1" stays hidden until it has text. It then sits right of "Panel0", is at least as wide as
// its size hint, and narrows the first panel. A text too long for the bar is cut in the middle,
// keeping its start and its time, and clearing it hides the panel and gives the first its full
// width back.
TEST_F(FormTest, AStatusBarsSecondPanelIsThereOnlyWithATextAndAsWideAsIt) {
    platform::TForm form;
    form.SetClientSize(314, 210);
    auto* bar = new platform::TStatusBar(&form);
    platform::PlaceControl(*bar, 0, 188, 314, 22);
    bar->SetPanelText("music.dat");
    form.show();
    const auto* first = bar->findChild<QLabel*>("Panel0");
    const auto* second = bar->findChild<QLabel*>("Panel1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    QApplication::processEvents();
    // Measured with the second panel hidden, as the baseline for the narrowing and restoring
    // checks.
    const int wholeWidth = first->width();
    EXPECT_FALSE(second->isVisible());

    bar->SetSecondPanelText("Playing music.dat1.asf  0:12 / 1:23");
    QApplication::processEvents();
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(bar->SecondPanelText(), "Playing music.dat1.asf  0:12 / 1:23");
    EXPECT_GE(second->width(), second->sizeHint().width());
    EXPECT_LT(first->width(), wholeWidth);
    EXPECT_GE(second->geometry().left(), first->geometry().right());
    EXPECT_EQ(bar->PanelText(), "music.dat") << "the first panel keeps its text";

    const std::string longText = "Playing " + std::string(100, 'n') + ".big1234.asf  12:34 / 56:07";
    bar->SetSecondPanelText(longText);
    QApplication::processEvents();
    EXPECT_EQ(bar->SecondPanelText(), longText);
    EXPECT_LE(second->geometry().right(), bar->width());
    const std::string shown = second->text().toStdString();
    EXPECT_EQ(shown.rfind("Playing nnn", 0), 0u) << shown;
    // 15 characters: two blanks and "12:34 / 56:07" (13), so the time survives the cut whole.
    EXPECT_EQ(shown.substr(shown.size() - 15), "  12:34 / 56:07") << shown;
    EXPECT_LT(shown.size(), longText.size());

    bar->SetSecondPanelText("");
    QApplication::processEvents();
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(first->width(), wholeWidth);
}

// A drag from the desktop carrying urls, as a file manager sends it.
struct DropCase {
    const char* name;
    std::vector<std::string> urls;
    std::vector<std::string> paths;    // what the handler gets; none when the drag is refused
    // 0 means no limit; a row giving 1 lets one file be taken.
    std::size_t mostDroppedFiles = 0;  // the form's limit; 0 for none
};

class FormDropTest : public FormTest, public testing::WithParamInterface<DropCase> {};

// Enter and drop are sent synchronously. The handler is called only later, once events are
// processed, and gets the local paths in drag order. A drop over the limit is still handed on, but
// the drop event itself is not accepted.
TEST_P(FormDropTest, TakesLocalFilesOnlyAndHandsThemOnOnceTheDropIsAnswered) {
    platform::TForm form;
    form.SetClientSize(314, 210);
    std::vector<std::vector<std::string>> dropped;
    form.onDropFiles = [&](const std::vector<std::string>& paths) { dropped.push_back(paths); };
    form.mostDroppedFiles = GetParam().mostDroppedFiles;
    form.show();
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& url : GetParam().urls) {
        urls << QUrl(QString::fromStdString(url));
    }
    data.setUrls(urls);
    const QPoint at(100, 100);

    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    // A drag is accepted only when all its urls are local files: in "AFileAndAWebAddress", one web
    // url refuses the whole drag.
    const bool accepted = !GetParam().paths.empty();
    // Too many files are handed on, so that the form can say why, but the source is told that
    // the drop was not taken.
    const std::size_t most = GetParam().mostDroppedFiles;
    EXPECT_EQ(enter.isAccepted(), accepted);
    // In "TwoFilesWhereOneIsTaken", 2 paths exceed the limit 1, so enter is accepted but the drop
    // is not, while the handler still gets both paths.
    EXPECT_EQ(drop.isAccepted(), accepted && (most == 0 || GetParam().paths.size() <= most));
    // Checked right after sendEvent, before any event processing, so the handler must not have run
    // yet.
    EXPECT_TRUE(dropped.empty()) << "not while the drop is answered";

    QApplication::processEvents();
    using Drops = std::vector<std::vector<std::string>>;
    EXPECT_EQ(dropped, accepted ? Drops{GetParam().paths} : Drops{});
}

INSTANTIATE_TEST_SUITE_P(
    Drags, FormDropTest,
    testing::Values(
        DropCase{"OneFile", {"file:///data/music.big"}, {"/data/music.big"}},
        DropCase{"TwoFiles",
                 {"file:///data/b.big", "file:///data/a.big"},
                 {"/data/b.big", "/data/a.big"}},
        DropCase{"TwoFilesWhereOneIsTaken",
                 {"file:///data/b.big", "file:///data/a.big"},
                 {"/data/b.big", "/data/a.big"},
                 1},
        DropCase{"OneFileWhereOneIsTaken", {"file:///data/a.big"}, {"/data/a.big"}, 1},
        DropCase{"AFileWithBlanksAndQuotes",
                 {"file:///data/my%20%22odd%22.big"},
                 {"/data/my \"odd\".big"}},
        DropCase{"AWebAddress", {"https://example.org/music.big"}, {}},
        DropCase{"AFileAndAWebAddress", {"file:///data/a.big", "https://example.org/b.big"}, {}}),
    [](const auto& row) { return std::string(row.param.name); });

// A form without onDropFiles refuses files, and so does one whose canDropFiles returns false. Once
// it returns true, the drop is taken and the handler runs once after pending events are processed.
TEST_F(FormTest, FilesAreRefusedWithoutAHandlerAndWhileTheFormCannotTakeThem) {
    platform::TForm form;
    form.show();
    QMimeData data;
    data.setUrls({QUrl("file:///data/music.big")});
    const auto taken = [&] {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&form, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &drop);
        // Enter and drop must agree: a drag refused at entry is not taken on drop either.
        EXPECT_EQ(enter.isAccepted(), drop.isAccepted());
        return drop.isAccepted();
    };
    int handled = 0;
    EXPECT_FALSE(taken()) << "no handler";

    form.onDropFiles = [&](const std::vector<std::string>&) { ++handled; };
    bool canTake = false;
    form.canDropFiles = [&] { return canTake; };
    EXPECT_FALSE(taken()) << "cannot take them now";
    canTake = true;
    EXPECT_TRUE(taken());
    QApplication::processEvents();
    EXPECT_EQ(handled, 1);
}

// The fake answers a path and then a cancel (nullopt). Execute returns true and false in turn, and
// FileName keeps "/data/a.big" through the cancel. The second request starts from the last chosen
// path, and the filter is passed on unchanged.
TEST_F(FormTest, TheOpenDialogOpensWithTheLastChosenPathAndKeepsItOnCancel) {
    platform::TOpenDialog dialog(nullptr);
    dialog.SetFilter("*.*|*.*");
    dialogs_.openAnswers = {std::string("/data/a.big"), std::nullopt};

    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), "/data/a.big");
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), "/data/a.big");

    ASSERT_EQ(dialogs_.openRequests.size(), 2u);
    EXPECT_EQ(dialogs_.openRequests[0].fileName, "");
    EXPECT_EQ(dialogs_.openRequests[0].filter, "*.*|*.*");
    EXPECT_EQ(dialogs_.openRequests[1].fileName, "/data/a.big");
}

// QtNameFilters reads "description|pattern" pairs. Semicolon-separated patterns become
// space-separated, "*.*" becomes "*", and an empty input yields the single filter "(*)". No
// fixture is needed because only strings are compared.
TEST(NameFilters, BecomeQtFiltersWhereStarDotStarMeansEveryFile) {
    EXPECT_EQ(platform::QtNameFilters("*.*|*.*"), QStringList{"*.* (*)"});
    EXPECT_EQ(platform::QtNameFilters("Containers|*.big;*.viv|All|*.*"),
              (QStringList{"Containers (*.big *.viv)", "All (*)"}));
    EXPECT_EQ(platform::QtNameFilters(""), QStringList{"(*)"});
}

}  // namespace
