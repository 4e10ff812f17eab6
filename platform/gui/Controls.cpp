#include "platform/gui/Controls.h"

#include <QKeyEvent>

#include <QStyleOptionButton>
#include <algorithm>

#include "platform/gui/Application.h"
#include "platform/gui/Form.h"

namespace platform {

namespace {

bool IsEnter(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

}  // namespace

void PlaceControl(QWidget& control, int left, int top, int width, int height) {
    control.setGeometry(left, top, width, height);
}

QString QtCaption(const std::string& caption) {
    QString text = QString::fromStdString(caption);
    text.replace('&', QStringLiteral("&&"));
    return text;
}

std::string CaptionOf(const QString& qtCaption) {
    QString text = qtCaption;
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return text.toStdString();
}

TButton::TButton(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, [this] {
        if (onClick) {
            RunHandler(onClick);
        }
    });
}

void TButton::SetCaption(const std::string& caption) {
    setText(QtCaption(caption));
}

std::string TButton::Caption() const {
    return CaptionOf(text());
}

void TButton::keyPressEvent(QKeyEvent* event) {
    // Outside a dialog a Qt push button ignores Enter; here Enter clicks the focused button,
    // as Space does.
    if (IsEnter(*event) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        if (!event->isAutoRepeat()) {
            click();
        }
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TButton::initStyleOption(QStyleOptionButton* option) const {
    QPushButton::initStyleOption(option);
    // Qt's styles draw the focus frame only once the keyboard has moved the focus in the
    // window; the user must see from the start which button Enter and Space would click.
    if (hasFocus()) {
        option->state |= QStyle::State_KeyboardFocusChange;
    }
}

TProgressBar::TProgressBar(QWidget* parent) : QProgressBar(parent), model_("TProgressBar") {
    setOrientation(Qt::Horizontal);
    setTextVisible(false);
    setFocusPolicy(Qt::NoFocus);
    Show();
}

void TProgressBar::SetMin(std::int32_t value) {
    model_.SetMin(value);
    Show();
}

void TProgressBar::SetMax(std::int32_t value) {
    model_.SetMax(value);
    Show();
}

void TProgressBar::SetPosition(std::int32_t value) {
    model_.SetPosition(value);
    Show();
}

void TProgressBar::Show() {
    if (model_.Min() == model_.Max()) {
        // Qt would draw an equal minimum and maximum as a busy animation; an empty range
        // shows an empty bar.
        setRange(0, 1);
        setValue(0);
        return;
    }
    setRange(model_.Min(), model_.Max());
    setValue(model_.ShownPosition());
}

TStatusBar::TStatusBar(QWidget* parent)
    : QStatusBar(parent), panel_(new QLabel(this)), secondPanel_(new QLabel(this)) {
    setSizeGripEnabled(false);
    setFont(StatusBarFont());
    setFocusPolicy(Qt::NoFocus);
    panel_->setObjectName(QStringLiteral("Panel0"));
    panel_->setTextFormat(Qt::PlainText);
    // The last panel takes the bar's whole width, however long its text.
    panel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(panel_, 1);
    panel_->installEventFilter(this);
    secondPanel_->setObjectName(QStringLiteral("Panel1"));
    secondPanel_->setTextFormat(Qt::PlainText);
    addPermanentWidget(secondPanel_);
    secondPanel_->hide();
}

void TStatusBar::SetSecondPanelText(const std::string& text) {
    secondText_ = text;
    ShowSecondPanel();
}

void TStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    ShowSecondPanel();
}

bool TStatusBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_ && event->type() == QEvent::Resize) {
        Show();
    }
    return QStatusBar::eventFilter(watched, event);
}

void TStatusBar::ShowSecondPanel() {
    // The bar's own margins and the panel's frame take a few pixels of its width.
    constexpr int kMarginPixels = 12;
    const QString text = QString::fromStdString(secondText_);
    secondPanel_->setText(secondPanel_->fontMetrics().elidedText(
        text, Qt::ElideMiddle, std::max(0, width() - kMarginPixels)));
    secondPanel_->setVisible(!secondText_.empty());
    ShowToolTip();
}

void TStatusBar::SetPanelText(const std::string& text) {
    text_ = text;
    hint_.clear();
    notice_.reset();
    Show();
}

void TStatusBar::SetPanelHint(const std::string& hint) {
    hint_ = hint;
    Show();
}

std::string TStatusBar::PanelHint() const {
    return notice_ ? std::string() : hint_;
}

std::string TStatusBar::PanelText() const {
    return notice_ ? *notice_ : text_;
}

void TStatusBar::ShowNotice(const std::string& text) {
    notice_ = text;
    Show();
}

void TStatusBar::ClearNotice() {
    if (notice_) {
        notice_.reset();
        Show();
    }
}

void TStatusBar::Show() {
    const QString text = QString::fromStdString(PanelText());
    panel_->setText(panel_->fontMetrics().elidedText(text, Qt::ElideRight,
                                                     std::max(0, panel_->contentsRect().width())));
    ShowToolTip();
}

void TStatusBar::ShowToolTip() {
    // Only a text that does not show in full needs the tooltip; both are in it then, so that
    // it reads as the bar would if it were wide enough.
    const QString first = QString::fromStdString(PanelText());
    const QString second = QString::fromStdString(secondText_);
    QString tip;
    if (panel_->text() != first || secondPanel_->text() != second) {
        tip = first;
        if (!second.isEmpty()) {
            tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + second;
        }
    }
    setToolTip(tip);
    // The first panel's hint, such as the files that a folder's scan skipped, follows the full
    // texts in the panel's own tooltip; without a hint the panel shows the bar's.
    const QString hint = QString::fromStdString(PanelHint());
    if (hint.isEmpty()) {
        panel_->setToolTip(QString());
    } else {
        panel_->setToolTip(tip.isEmpty() ? hint : tip + QStringLiteral("\n\n") + hint);
    }
}

}  // namespace platform
