#include "platform/gui/Form.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QPalette>
#include <QScreen>

#include "platform/gui/Application.h"

namespace platform {

QFont WindowFont(int characterHeight) {
    // DejaVu Sans (fonts-dejavu-core) has the proportions the layout was designed for: at
    // character height 11 its text height is 13 pixels, ascent 10 and descent 3, as with
    // MS Sans Serif 8 pt. Liberation Sans, the other candidate, comes out at 12.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(characterHeight);
    font.setWeight(QFont::Normal);
    return font;
}

QFont StatusBarFont() {
    const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // A font built field by field counts as set in full, so the status bar does not inherit
    // the form's font.
    QFont font(system.family());
    if (system.pointSizeF() > 0) {
        font.setPointSizeF(system.pointSizeF());
    } else {
        font.setPixelSize(system.pixelSize());
    }
    return font;
}

namespace {

// The full paths of the local files that a drag carries; nothing when it carries anything else.
std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            return {};
        }
        paths.push_back(url.toLocalFile().toStdString());
    }
    return paths;
}

}  // namespace

TForm::TForm() : QWidget(nullptr) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    SetFontCharacterHeight(11);
    setWindowIcon(ApplicationIcon());
    setAcceptDrops(true);
}

TForm::~TForm() {
    if (modalLoop_ != nullptr) {
        modalLoop_->exit();
    }
}

void TForm::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

std::string TForm::Caption() const {
    return windowTitle().toStdString();
}

void TForm::SetClientSize(int width, int height) {
    setFixedSize(width, height);
}

void TForm::SetOuterPosition(int left, int top) {
    move(left, top);
}

void TForm::PlaceOnScreen(int left, int top) {
    move(left, top);
    KeepOnScreen();
    placeOnShow_ = true;
}

void TForm::KeepOnScreen() {
    const QRect outer = OuterBounds();
    if (const QScreen* screen = ScreenHolding(outer); screen != nullptr) {
        move(KeptInside(outer, screen->availableGeometry()).topLeft());
    }
}

QRect TForm::OuterBounds() const {
    return frameGeometry();
}

void TForm::SetFontCharacterHeight(int characterHeight) {
    setFont(WindowFont(characterHeight));
}

void TForm::Repaint() {
    repaint();
}

int TForm::ShowModal() {
    modalResult_ = kModalResultNone;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    modalLoop_ = &loop;
    if (modalResult_ == kModalResultNone && isVisible()) {
        loop.exec(QEventLoop::DialogExec);
    }
    modalLoop_ = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    return modalResult_;
}

void TForm::SetModalResult(int result) {
    modalResult_ = result;
    if (result != kModalResultNone && modalLoop_ != nullptr) {
        modalLoop_->exit();
    }
}

void TForm::Close() {
    close();
}

void TForm::closeEvent(QCloseEvent* event) {
    if (modalLoop_ == nullptr && Application().MainForm() == this) {
        // The main window stays up until the outermost event loop has ended, so a command
        // that is still running finishes in front of the user.
        event->ignore();
        Application().Terminate();
        return;
    }
    event->accept();
    if (modalLoop_ != nullptr) {
        SetModalResult(modalResult_ != kModalResultNone ? modalResult_ : kModalResultCancel);
    }
}

void TForm::setVisible(bool visible) {
    QWidget::setVisible(visible);
    if (visible && placeOnShow_) {
        placeOnShow_ = false;
        KeepOnScreen();
    }
}

void TForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();  // Escape closes nothing and cancels nothing.
        return;
    }
    // Alt+F4 normally never gets here: the window manager takes it and sends a close request.
    // Without one (a bare X server, a kiosk session) the form answers it the same way.
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::AltModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

std::vector<std::string> TForm::FilesToTake(const QDropEvent& event) const {
    if (!onDropFiles || (canDropFiles && !canDropFiles())) {
        return {};
    }
    return LocalFiles(event.mimeData());
}

void TForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!FilesToTake(*event).empty()) {
        event->acceptProposedAction();
    }
}

void TForm::dragMoveEvent(QDragMoveEvent* event) {
    if (!FilesToTake(*event).empty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TForm::dropEvent(QDropEvent* event) {
    const std::vector<std::string> paths = FilesToTake(*event);
    if (paths.empty()) {
        event->ignore();
        return;
    }
    if (mostDroppedFiles != 0 && paths.size() > mostDroppedFiles) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    } else {
        event->acceptProposedAction();
    }
    // The handler may scan for a long time; the program that the files came from waits for the
    // drop to be taken, so the handler runs once the drop has been answered.
    QMetaObject::invokeMethod(
        this,
        [this, paths] {
            if (onDropFiles) {
                RunHandler([&] { onDropFiles(paths); });
            }
        },
        Qt::QueuedConnection);
}

}  // namespace platform
