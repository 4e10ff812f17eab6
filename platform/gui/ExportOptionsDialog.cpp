/*
 * Builds the modal export options window from a request and gives back the choices read from its
 * controls once it is accepted. The window copies the request, so the problem callback stays
 * reachable for as long as the window lives. Its controls are built first, then filled from the
 * request's choices, and only then wired so that every toggle or keystroke runs Update. Update
 * re-reads all controls, enables the fields that the current choice takes, and shows the
 * callback's problem text. RunExportOptionsDialog runs the window in its own event loop and checks
 * the problem once more before it returns anything.
 */
#include "platform/gui/ExportOptionsDialog.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace platform {
namespace {

using Format = ExportChoices::Format;
using Loop = ExportChoices::Loop;

// The window that RunExportOptionsDialog shows. Choices reads the controls' current state, and
// Show writes a given set of choices into them.
class ExportOptionsWindow : public QDialog {
  public:
    ExportOptionsWindow(QWidget* owner, ExportOptionsRequest request)
        : QDialog(owner), request_(std::move(request)) {
        setWindowTitle(QStringLiteral("Export Options"));
        setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(this);
        // The window keeps its layout's size and cannot be resized by the user, so it grows or
        // shrinks as the problem label's text changes length.
        layout->setSizeConstraint(QLayout::SetFixedSize);

        auto* format = new QGroupBox(QStringLiteral("Format of the files written"), this);
        auto* formatRow = new QHBoxLayout(format);
        wav_ = Radio(format, "wav", "WAV");
        flac_ = Radio(format, "flac", "FLAC");
        flacLevel_ = new QSpinBox(format);
        flacLevel_->setObjectName(QStringLiteral("flacLevel"));
        // Levels run from 0 to the request's mostFlacLevel; QSpinBox clamps a requested flacLevel
        // that lies outside this range.
        flacLevel_->setRange(0, request_.mostFlacLevel);
        auto* levelLabel = new QLabel(QStringLiteral("Compression &level:"), format);
        levelLabel->setBuddy(flacLevel_);
        formatRow->addWidget(wav_);
        formatRow->addWidget(flac_);
        formatRow->addSpacing(12);
        formatRow->addWidget(levelLabel);
        formatRow->addWidget(flacLevel_);
        formatRow->addStretch();
        layout->addWidget(format);

        auto* looped = new QGroupBox(QStringLiteral("Streams with loop points"), this);
        auto* loopedColumn = new QVBoxLayout(looped);
        // The buttons must stay in the order of ExportChoices::Loop, because Choices casts a
        // button's index to Loop and Show indexes by the enum's value; for example, Loop::Ending
        // is 2, the third button.
        loopChoices_ = {Radio(looped, "onePass", "One pass, as the stream is"),
                        Radio(looped, "loopsThenFade", "Loop, then fade out"),
                        Radio(looped, "loopsThenEnding", "Loop, then play the ending"),
                        Radio(looped, "keepLoopPoints", "One pass, with the loop points kept")};
        // An exclusive group, so checking one of the four loop choices unchecks the other three.
        auto* group = new QButtonGroup(this);
        for (QRadioButton* choice : loopChoices_) {
            group->addButton(choice);
            loopedColumn->addWidget(choice);
        }
        auto* numbers = new QFormLayout;
        loops_ = Edit(looped, "loops");
        fade_ = Edit(looped, "fade");
        fadeDelay_ = Edit(looped, "fadeDelay");
        numbers->addRow(QStringLiteral("Loo&ps:"), loops_);
        numbers->addRow(QStringLiteral("&Fade (seconds):"), fade_);
        numbers->addRow(QStringLiteral("Fade &delay (seconds):"), fadeDelay_);
        loopedColumn->addLayout(numbers);
        layout->addWidget(looped);

        auto* note =
            new QLabel(QStringLiteral("For conversions into a folder. Convert to Wav and Play\n"
                                      "always make one pass of the stream as WAV."),
                       this);
        layout->addWidget(note);
        problem_ = new QLabel(this);
        problem_->setObjectName(QStringLiteral("problem"));
        problem_->setStyleSheet(QStringLiteral("color: #b00000"));
        problem_->setTextFormat(Qt::PlainText);
        layout->addWidget(problem_);
        buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons_);
        connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

        Show(request_.choices);
        for (QRadioButton* radio : {wav_, flac_}) {
            connect(radio, &QRadioButton::toggled, this, [this] { Update(); });
        }
        for (QRadioButton* radio : loopChoices_) {
            connect(radio, &QRadioButton::toggled, this, [this] { Update(); });
        }
        for (QLineEdit* edit : {loops_, fade_, fadeDelay_}) {
            connect(edit, &QLineEdit::textChanged, this, [this] { Update(); });
        }
        Update();
    }

    ExportChoices Choices() const {
        ExportChoices choices;
        choices.format = flac_->isChecked() ? Format::Flac : Format::Wav;
        choices.flacLevel = flacLevel_->value();
        // When no button is checked, the loop stays at the default OnePass.
        for (std::size_t i = 0; i < loopChoices_.size(); ++i) {
            if (loopChoices_[i]->isChecked()) {
                choices.loop = static_cast<Loop>(i);
            }
        }
        // Surrounding blanks are dropped, so " 3 " gives "3". The numbers are kept as text; only
        // the request's problem callback judges them.
        choices.loops = loops_->text().trimmed().toStdString();
        choices.fadeSeconds = fade_->text().trimmed().toStdString();
        choices.fadeDelaySeconds = fadeDelay_->text().trimmed().toStdString();
        return choices;
    }

  private:
    static QRadioButton* Radio(QWidget* parent, const char* name, const char* caption) {
        auto* radio = new QRadioButton(QString::fromUtf8(caption), parent);
        radio->setObjectName(QString::fromLatin1(name));
        return radio;
    }

    static QLineEdit* Edit(QWidget* parent, const char* name) {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QString::fromLatin1(name));
        // At most 32 characters can be typed into each number field.
        edit->setMaxLength(32);
        return edit;
    }

    void Show(const ExportChoices& choices) {
        (choices.format == Format::Flac ? flac_ : wav_)->setChecked(true);
        flacLevel_->setValue(choices.flacLevel);
        // at() throws std::out_of_range for a Loop value outside the four buttons, rather than
        // indexing past the array.
        loopChoices_.at(static_cast<std::size_t>(choices.loop))->setChecked(true);
        loops_->setText(QString::fromStdString(choices.loops));
        fade_->setText(QString::fromStdString(choices.fadeSeconds));
        fadeDelay_->setText(QString::fromStdString(choices.fadeDelaySeconds));
    }

    // Offers what the choices take, and OK only for choices that can be taken.
    void Update() {
        const ExportChoices choices = Choices();
        flacLevel_->setEnabled(choices.format == Format::Flac);
        // The loop count is taken by both looping choices, while fade and fade delay are taken
        // only by "loop, then fade out"; the fields of any other choice are greyed out.
        loops_->setEnabled(choices.loop == Loop::Loops || choices.loop == Loop::Ending);
        fade_->setEnabled(choices.loop == Loop::Loops);
        fadeDelay_->setEnabled(choices.loop == Loop::Loops);
        // Without a callback, the problem text is empty, so OK is always enabled.
        const std::string problem = request_.problem ? request_.problem(choices) : std::string();
        problem_->setText(QString::fromStdString(problem));
        buttons_->button(QDialogButtonBox::Ok)->setEnabled(problem.empty());
    }

    ExportOptionsRequest request_;
    QRadioButton* wav_;
    QRadioButton* flac_;
    QSpinBox* flacLevel_;
    std::array<QRadioButton*, 4> loopChoices_{};
    QLineEdit* loops_;
    QLineEdit* fade_;
    QLineEdit* fadeDelay_;
    QLabel* problem_;
    QDialogButtonBox* buttons_;
};

}  // namespace

// Gives nothing on Cancel, Escape or closing the window, and also when the accepted choices still
// have a problem.
std::optional<ExportChoices> RunExportOptionsDialog(QWidget* owner,
                                                    const ExportOptionsRequest& request) {
    ExportOptionsWindow window(owner, request);
    if (window.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // The choices are read after exec returns, from the window, which is still alive as a local.
    ExportChoices choices = window.Choices();
    // OK is not offered for them, but Enter in a field may still accept.
    if (request.problem && !request.problem(choices).empty()) {
        return std::nullopt;
    }
    return choices;
}

}  // namespace platform
