// Where windows go, on rectangles: a window kept on its screen once the desktop has framed it,
// and a dialog placed beside its owner.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/gui/ScreenPlacement.h"

namespace {

// A screen of 1280×800 pixels with a panel of 30 along its top.
const QRect kAvailable(0, 30, 1280, 770);

TEST(KeptFramePosition, MovesAWindowInOnceItsFrameArrivesAndLeavesTheUsersMovesAlone) {
    // The main window at 150 %: a client of 471×315 shown at (809, 155) with no frame yet lies
    // on the screen, touching its right edge.
    const QRect client(809, 155, 471, 315);
    EXPECT_EQ(platform::KeptFramePosition(std::nullopt, client, client, kAvailable), std::nullopt);
    const QMargins none;

    // The desktop frames it with a border of 1 and a title bar of 20: the frame's right column
    // is x = 1280, past the edge, and it moves in just far enough.
    const QRect framed = client.marginsAdded(QMargins(1, 20, 1, 1));
    ASSERT_EQ(framed, QRect(808, 135, 473, 336));
    EXPECT_EQ(platform::KeptFramePosition(none, framed, client, kAvailable), QPoint(807, 135));

    // The user drags it half off the screen: the frame is the same, so it stays there.
    const QRect dragged = client.translated(300, 0);
    EXPECT_EQ(platform::KeptFramePosition(QMargins(1, 20, 1, 1),
                                          dragged.marginsAdded(QMargins(1, 20, 1, 1)), dragged,
                                          kAvailable),
              std::nullopt);

    // A window shown anew is looked at again, framed or not.
    EXPECT_EQ(platform::KeptFramePosition(std::nullopt, framed, client, kAvailable),
              QPoint(807, 135));
    // A title bar under the top panel comes down.
    const QRect high(100, 10, 300, 200);
    EXPECT_EQ(platform::KeptFramePosition(none, high.marginsAdded(QMargins(1, 20, 1, 1)), high,
                                          kAvailable),
              QPoint(99, 30));
}

struct BesideCase {
    const char* name;
    QRect owner;
    QPoint expected;
};

class BesideOwnerTest : public testing::TestWithParam<BesideCase> {};

// The batch's progress dialog, 360×150 with its frame, beside the main window's frame (473×336
// at 150 %).
TEST_P(BesideOwnerTest, PlacesTheDialogNextToTheOwnerAndNeverOverIt) {
    const QSize dialog(360, 150);
    const QPoint at = platform::BesideOwner(GetParam().owner, dialog, kAvailable);
    EXPECT_EQ(at, GetParam().expected);
    const QRect placed(at, dialog);
    EXPECT_TRUE(kAvailable.contains(placed)) << placed.x() << "," << placed.y();
    EXPECT_FALSE(placed.intersects(GetParam().owner));
}

INSTANTIATE_TEST_SUITE_P(
    Owners, BesideOwnerTest,
    testing::Values(
        // Room to the right: level with the owner's top.
        BesideCase{"RoomOnTheRight", QRect(100, 135, 473, 336), QPoint(573, 135)},
        // The designed place at 150 %, at the right edge: to the left.
        BesideCase{"AtTheRightEdge", QRect(807, 135, 473, 336), QPoint(447, 135)},
        // Near the bottom: beside, but lifted to stay on the screen.
        BesideCase{"NearTheBottom", QRect(100, 700, 473, 100), QPoint(573, 650)},
        // Too wide a window for either side: below it.
        BesideCase{"NoRoomBeside", QRect(200, 100, 900, 336), QPoint(200, 436)},
        // No room beside nor below: above it.
        BesideCase{"NoRoomBesideNorBelow", QRect(200, 500, 900, 250), QPoint(200, 350)}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(BesideOwner, WhereNothingFitsClearOfTheOwnerTheDialogGoesBelowItOnTheScreen) {
    const QRect owner(0, 30, 1280, 700);
    EXPECT_EQ(platform::BesideOwner(owner, QSize(360, 150), kAvailable), QPoint(0, 650));
}

}  // namespace
