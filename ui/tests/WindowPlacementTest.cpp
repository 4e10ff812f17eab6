// Both windows on a 1280-pixel screen whose text is scaled to 150 % (CTest gives this program
// such an offscreen screen): the layout grows with the text, the screen holds only 853 pixels
// of it across, and the main window's designed position would put it partly off the screen.
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "platform/gui/Application.h"
#include "platform/gui/DialogSeam.h"
#include "tests/support/FakeDialogs.h"
#include "ui/HelpSupport.h"
#include "ui/MainWindow.h"

namespace {

using platform::Application;
using ui::Form1;
using ui::HelpSupport;

class WindowPlacementTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Application().Initialize();
        Application().CreateForm(Form1);
        Form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
        available_ = Form1->screen()->availableGeometry();
    }

    void TearDown() override { Application().DestroyForms(); }

    // The help window's outer frame as it stands while it is up.
    QRect HelpWindowBounds() {
        QRect bounds;
        QTimer::singleShot(0, [&] {
            if (QTest::qWaitForWindowExposed(HelpSupport)) {
                bounds = HelpSupport->OuterBounds();
            }
            HelpSupport->Close();
        });
        ui::ShowHelpSupport();
        return bounds;
    }

    testsupport::FakeDialogs dialogs_;
    platform::ScopedDialogSeam seam_{dialogs_};
    QRect available_;
};

TEST_F(WindowPlacementTest, MainWindowIsMovedInJustFarEnoughToBeWhollyOnTheScreen) {
    ASSERT_EQ(Form1->screen()->devicePixelRatio(), 1.5);
    const QRect main = Form1->OuterBounds();
    ASSERT_GT(553 + main.width() - 1, available_.right()) << "the designed position does not fit";

    EXPECT_EQ(main.right(), available_.right());
    EXPECT_EQ(main.top(), 90);
    EXPECT_TRUE(available_.contains(main));
}

TEST_F(WindowPlacementTest, HelpWindowIsCentredOverTheMainWindowWhereThatFits) {
    const QRect main = Form1->OuterBounds();

    const QRect help = HelpWindowBounds();

    EXPECT_EQ(help.left(), main.left() + (main.width() - help.width()) / 2);
    EXPECT_EQ(help.top(), main.top() + (main.height() - help.height()) / 2);
    EXPECT_TRUE(available_.contains(help));
}

// Where the user has moved the main window partly off the screen, the help window, centred
// over it, would be too; it is moved in just far enough to be wholly on the screen.
struct MovedMainWindowCase {
    const char* name;
    std::function<QPoint(const QRect& available)> mainAt;
    std::function<void(const QRect& help, const QRect& available)> expect;

    friend void PrintTo(const MovedMainWindowCase& c, std::ostream* os) { *os << c.name; }
};

class HelpWindowKeptOnScreenTest : public WindowPlacementTest,
                                   public ::testing::WithParamInterface<MovedMainWindowCase> {};

TEST_P(HelpWindowKeptOnScreenTest, IsMovedInJustFarEnough) {
    Form1->move(GetParam().mainAt(available_));

    const QRect help = HelpWindowBounds();

    EXPECT_TRUE(available_.contains(help));
    GetParam().expect(help, available_);
}

INSTANTIATE_TEST_SUITE_P(
    MainWindowPlaces, HelpWindowKeptOnScreenTest,
    ::testing::Values(
        MovedMainWindowCase{"PastTheBottomRightCorner",
                            [](const QRect& a) { return a.bottomRight() - QPoint(100, 60); },
                            [](const QRect& help, const QRect& a) {
                                EXPECT_EQ(help.bottomRight(), a.bottomRight());
                            }},
        MovedMainWindowCase{
            "AboveTheTopLeftCorner", [](const QRect& a) { return a.topLeft() - QPoint(200, 150); },
            [](const QRect& help, const QRect& a) { EXPECT_EQ(help.topLeft(), a.topLeft()); }},
        // The help window is taller than the main window: at the top of the screen, only its
        // top is moved in.
        MovedMainWindowCase{
            "AtTheTopEdge", [](const QRect& a) { return a.topLeft() + QPoint(100, 0); },
            [](const QRect& help, const QRect& a) {
                EXPECT_EQ(help.top(), a.top());
                EXPECT_EQ(help.left(), Form1->OuterBounds().left() +
                                           (Form1->OuterBounds().width() - help.width()) / 2);
            }}),
    [](const ::testing::TestParamInfo<MovedMainWindowCase>& row) {
        return std::string(row.param.name);
    });

}  // namespace
