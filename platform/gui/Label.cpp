/*
 * Keeps the caption as given but shows it with every line break as one line feed, and, while
 * auto-size is on, resizes to the text's size hint after each caption, auto-size or font change.
 */
#include "platform/gui/Label.h"

#include <QEvent>

namespace platform {

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
    setMargin(0);
    setIndent(0);
    setWordWrap(false);
}

void TLabel::SetCaption(const std::string& caption) {
    caption_ = caption;
    setText(DisplayText(caption));
    FitToText();
}

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    FitToText();
}

QString TLabel::DisplayText(const std::string& caption) {
    QString text = QString::fromStdString(caption);
    // Pairs go first so that "a\r\nb" becomes "a\nb", one break, rather than two after the lone
    // '\r' rule.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void TLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FitToText();
    }
}

void TLabel::FitToText() {
    if (autoSize_) {
        resize(sizeHint());
    }
}

}  // namespace platform
