#include "platform/gui/ScreenPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <array>

namespace platform {

QRect KeptInside(const QRect& outer, const QRect& available) {
    QRect kept = outer;
    if (kept.right() > available.right()) {
        kept.moveRight(available.right());
    }
    if (kept.bottom() > available.bottom()) {
        kept.moveBottom(available.bottom());
    }
    if (kept.left() < available.left()) {
        kept.moveLeft(available.left());
    }
    if (kept.top() < available.top()) {
        kept.moveTop(available.top());
    }
    return kept;
}

namespace {

QMargins MarginsAround(const QRect& frame, const QRect& client) {
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

}  // namespace

std::optional<QPoint> KeptFramePosition(const std::optional<QMargins>& before, const QRect& frame,
                                        const QRect& client, const QRect& available) {
    if (before && *before == MarginsAround(frame, client)) {
        return std::nullopt;
    }
    const QPoint kept = KeptInside(frame, available).topLeft();
    if (kept == frame.topLeft()) {
        return std::nullopt;
    }
    return kept;
}

QPoint BesideOwner(const QRect& owner, const QSize& frame, const QRect& available) {
    // Beside the owner, its top edge level with the owner's as far as the screen lets it;
    // below or above, its left edge level with the owner's likewise.
    const auto level = [&](QPoint at) { return KeptInside(QRect(at, frame), available); };
    const std::array<QRect, 4> places{
        level(QPoint(owner.right() + 1, owner.top())),
        level(QPoint(owner.left() - frame.width(), owner.top())),
        level(QPoint(owner.left(), owner.bottom() + 1)),
        level(QPoint(owner.left(), owner.top() - frame.height())),
    };
    for (const QRect& place : places) {
        if (!place.intersects(owner) && available.contains(place)) {
            return place.topLeft();
        }
    }
    return places[2].topLeft();
}

QScreen* ScreenHolding(const QRect& outer) {
    QScreen* holding = QGuiApplication::primaryScreen();
    qint64 largest = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->geometry().intersected(outer);
        const qint64 area = qint64{shared.width()} * shared.height();
        if (area > largest) {
            largest = area;
            holding = screen;
        }
    }
    return holding;
}

void PlaceBesideOwner(QWidget& window, const QWidget& owner) {
    const QWidget& ownerWindow = *owner.window();
    const QRect ownerFrame = ownerWindow.frameGeometry();
    // The window's frame will be as the owner's.
    const QSize frame = window.size().grownBy(MarginsAround(ownerFrame, ownerWindow.geometry()));
    if (const QScreen* screen = ScreenHolding(ownerFrame); screen != nullptr) {
        window.move(BesideOwner(ownerFrame, frame, screen->availableGeometry()));
    }
}

namespace {

// Moves the window's frame to at. The window system places the frame itself there, with the
// margins it has just given the window: QWidget::move would add the margins that it knew when
// it last looked, which may be those from before the desktop decorated the window.
void MoveFrame(QWidget& window, const QPoint& at) {
    if (QWindow* handle = window.windowHandle(); handle != nullptr) {
        handle->setFramePosition(at);
    } else {
        window.move(at);
    }
}

// Watches every top-level window of the program: when one is shown, and whenever the desktop
// changes the frame around it, it is moved in where its frame would reach past its screen.
class ScreenKeeper : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize) {
            return false;
        }
        auto* window = qobject_cast<QWidget*>(watched);
        // Menus and tooltips place themselves; child widgets move inside their window.
        if (window == nullptr || !window->isWindow() ||
            (window->windowType() != Qt::Window && window->windowType() != Qt::Dialog)) {
            return false;
        }
        if (type == QEvent::Show) {
            // Shown anew: where it goes is decided again.
            if (frames_.remove(window) == 0) {
                connect(window, &QObject::destroyed, this,
                        [this, window] { frames_.remove(window); });
            }
        } else if (!window->isVisible()) {
            return false;
        }
        Keep(*window);
        return false;
    }

  private:
    void Keep(QWidget& window) {
        const QRect frame = window.frameGeometry();
        const QRect client = window.geometry();
        const auto known = frames_.constFind(&window);
        const std::optional<QMargins> before =
            known != frames_.cend() ? std::optional<QMargins>(*known) : std::nullopt;
        frames_.insert(&window, MarginsAround(frame, client));
        if (const QScreen* screen = ScreenHolding(frame); screen != nullptr) {
            if (const std::optional<QPoint> kept =
                    KeptFramePosition(before, frame, client, screen->availableGeometry())) {
                MoveFrame(window, *kept);
            }
        }
    }

    // The margins of each shown window's frame when it was last looked at.
    QHash<const QWidget*, QMargins> frames_;
};

}  // namespace

void KeepWindowsOnScreen() {
    const QString name = QStringLiteral("ScreenKeeper");
    if (qApp->findChild<ScreenKeeper*>(name, Qt::FindDirectChildrenOnly) == nullptr) {
        auto* keeper = new ScreenKeeper(qApp);  // goes with the application
        keeper->setObjectName(name);
        qApp->installEventFilter(keeper);
    }
}

}  // namespace platform
