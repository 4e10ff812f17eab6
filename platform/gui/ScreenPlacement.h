#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QScreen;
class QWidget;

namespace platform {

// Where the program's windows go on the screen. The rules work on rectangles in the desktop's
// coordinates, so that they are tested without a window:
//
//     const QRect available = ScreenHolding(owner)->availableGeometry();
//     const QPoint at = BesideOwner(owner, dialogFrameSize, available);
//     if (const auto in = KeptFramePosition(before, frame, client, available)) { move(*in); }
//
// Frames are the outer bounds of windows, the desktop's decorations included.

// outer moved just far enough to lie wholly inside available. One larger than available keeps
// its top-left corner inside, where its title bar can be grabbed.
QRect KeptInside(const QRect& outer, const QRect& available);

// The frame's top-left corner that keeps a window wholly inside available, once the desktop has
// given it a frame (frame around client) that differs from the one it had (before; nothing when
// the window has just been shown): only then, so that a window the user moved partly off the
// screen stays there. Nothing when the window stays where it is.
std::optional<QPoint> KeptFramePosition(const std::optional<QMargins>& before, const QRect& frame,
                                        const QRect& client, const QRect& available);

// The frame's top-left corner for a window of frame size beside the owner's frame: to its right
// where available has room, else to its left, else below it, else above it, each as near to the
// owner as fits. Where none fits, below the owner kept inside available.
QPoint BesideOwner(const QRect& owner, const QSize& frame, const QRect& available);

// Moves window, which is not shown yet, beside its owner's window as BesideOwner says, on the
// screen that holds the owner. Its frame is taken to be as wide as the owner's.
void PlaceBesideOwner(QWidget& window, const QWidget& owner);

// The screen that holds most of outer; the primary screen when none holds any of it.
QScreen* ScreenHolding(const QRect& outer);

// From now on every window the program shows is kept wholly on the available area of its
// screen, its frame included, also once the desktop has decorated it (which it does after the
// window is shown). Done once, by the application.
void KeepWindowsOnScreen();

}  // namespace platform
