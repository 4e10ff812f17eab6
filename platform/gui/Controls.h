#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/files/ProgressModel.h"

namespace platform {

// Every control is placed at a fixed position in pixels, relative to its parent's client area.
void PlaceControl(QWidget& control, int left, int top, int width, int height);

// A caption as Qt's text for a button or a menu entry, and back. Captions carry no accelerator:
// a '&' is shown as written, where Qt would underline the next letter and bind it as a key.
QString QtCaption(const std::string& caption);
std::string CaptionOf(const QString& qtCaption);

// A push button. A click, Space, or Enter while it has the focus runs onClick. It is never a
// default button and its caption carries no accelerator. While it has the focus it shows a
// focus frame, also before the keyboard has moved the focus.
class TButton : public QPushButton {
    Q_OBJECT
  public:
    explicit TButton(QWidget* parent);

    void SetCaption(const std::string& caption);
    std::string Caption() const;

    std::function<void()> onClick;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void initStyleOption(QStyleOptionButton* option) const override;
};

// A smooth horizontal progress bar over a ProgressModel: a minimum above the maximum is
// refused with "TProgressBar property out of range" and changes nothing.
class TProgressBar : public QProgressBar {
    Q_OBJECT
  public:
    explicit TProgressBar(QWidget* parent);

    void SetMin(std::int32_t value);
    void SetMax(std::int32_t value);
    void SetPosition(std::int32_t value);
    std::int32_t Min() const { return model_.Min(); }
    std::int32_t Max() const { return model_.Max(); }
    std::int32_t Position() const { return model_.Position(); }

  private:
    void Show();

    ProgressModel model_;
};

// A status bar with a text panel that reaches the right edge, and no size grip. It uses the
// desktop's status-bar font rather than the form's. A notice takes the panel's place until it
// is cleared, when the panel's text shows again, or until the panel is given a new text. A
// second panel, at the right end, is as wide as its text and only there while it has one; the
// first panel then takes the rest of the bar. A second text too wide for the bar is shortened
// in its middle, so that both of its ends stay in view; a first text too wide for its panel is
// cut at its end. Either shortened text ends or breaks with "…", and the bar's tooltip then
// holds the full texts, a line each.
class TStatusBar : public QStatusBar {
    Q_OBJECT
  public:
    explicit TStatusBar(QWidget* parent);

    void SetPanelText(const std::string& text);
    // What the panel shows: the notice while there is one, else the panel's text.
    std::string PanelText() const;
    // The tooltip of the panel's text, until the panel gets a new text; a notice shows none.
    void SetPanelHint(const std::string& hint);
    std::string PanelHint() const;

    void ShowNotice(const std::string& text);
    void ClearNotice();

    // The second panel's text; an empty text takes the panel away.
    void SetSecondPanelText(const std::string& text);
    std::string SecondPanelText() const { return secondText_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    // The first panel's text is cut again whenever the layout gives the panel a new width.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Show();
    void ShowSecondPanel();
    void ShowToolTip();

    QLabel* panel_;
    QLabel* secondPanel_;
    std::string secondText_;
    std::string text_;
    std::string hint_;
    std::optional<std::string> notice_;
};

}  // namespace platform
