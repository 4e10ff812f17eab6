#pragma once

#include <QRect>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/ScreenPlacement.h"

class QEventLoop;

namespace platform {

// Results of a modal showing.
inline constexpr int kModalResultNone = 0;
inline constexpr int kModalResultOk = 1;
inline constexpr int kModalResultCancel = 2;

// The window font: the nearest installed equivalent of MS Sans Serif, at the given character
// height in pixels (11 is 8 points at 96 dpi, whose text height is 13 pixels).
QFont WindowFont(int characterHeight);

// The font status bars use: the desktop's own general font.
QFont StatusBarFont();

// A top-level window with a single, fixed border: a system menu with close and minimise boxes,
// no maximise box, no help button. Button-face background, the window font (character height
// 11) and the application icon. Escape does nothing on it.
class TForm : public QWidget {
    Q_OBJECT
  public:
    TForm();
    ~TForm() override;

    void SetCaption(const std::string& caption);
    std::string Caption() const;

    // The size of the client area; the window cannot be resized by the user.
    void SetClientSize(int width, int height);

    // Moves the outer frame's top-left corner to (left, top) on the screen.
    void SetOuterPosition(int left, int top);
    // The same, but where the window would then reach past the available area of the screen
    // that holds it (the one that holds most of it, else the primary screen), moved just far
    // enough in to lie wholly on it: a title bar off the screen cannot be grabbed. Done again
    // when the window is next shown, once the desktop has given it its frame.
    void PlaceOnScreen(int left, int top);
    // The outer frame's position and size (the client area when no frame has been added yet).
    QRect OuterBounds() const;

    // The font of the form and every control that does not set its own.
    void SetFontCharacterHeight(int characterHeight);

    // Paints the whole window at once, without waiting for the event loop.
    void Repaint();

    // Shows the form modally: every other window is disabled until it closes. Returns the
    // modal result (kModalResultCancel when closed through its close box or Close()).
    int ShowModal();
    void SetModalResult(int result);

    // Asks the form to close, as its close box does. Closing the application's main form
    // ends the application (see TApplication::Run); closing another form hides it.
    void Close();

    // Showing places the window on the screen as PlaceOnScreen asked, once the desktop has
    // given it its frame (which the show event comes too early to see).
    void setVisible(bool visible) override;

    // While set, files of this computer dragged from the desktop can be dropped anywhere on the
    // form; this runs through RunHandler with their full paths, in the order the desktop gives
    // them, from the event loop once the drop has been taken. A drag that carries anything
    // else (an address, text) is refused.
    std::function<void(const std::vector<std::string>& paths)> onDropFiles;
    // Asked whenever files are dragged over the form and when they are dropped: false refuses
    // them, for as long as the form cannot take a file. Unset, files are always taken.
    std::function<bool()> canDropFiles;
    // The most files one drop may carry; 0 for any number. A drop of more is reported to the
    // program that the files came from as not taken (it keeps a move's files where they are), yet
    // onDropFiles still gets them, so that the form can say why.
    std::size_t mostDroppedFiles = 0;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void KeepOnScreen();
    // The local files that the drag carries, when the form takes them now; else nothing.
    std::vector<std::string> FilesToTake(const QDropEvent& event) const;

    QEventLoop* modalLoop_ = nullptr;
    int modalResult_ = kModalResultNone;
    bool placeOnShow_ = false;
};

}  // namespace platform
