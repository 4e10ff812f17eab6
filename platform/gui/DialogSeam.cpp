#include "platform/gui/DialogSeam.h"

#include "platform/gui/ExportOptionsDialog.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringList>
#include <QVBoxLayout>

#include <utility>

#include "platform/gui/ScreenPlacement.h"

namespace platform {

namespace {

QMessageBox::Icon QtIcon(MessageBoxIcon icon) {
    switch (icon) {
        case MessageBoxIcon::Stop:
            return QMessageBox::Critical;
        case MessageBoxIcon::Question:
            return QMessageBox::Question;
        case MessageBoxIcon::Exclamation:
            return QMessageBox::Warning;
        case MessageBoxIcon::Information:
            return QMessageBox::Information;
        case MessageBoxIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

// Patterns are separated by ';' in the filter text and by blanks in Qt's. "*.*" means every
// file there, while Qt would take it literally and hide the files without a dot, so it becomes
// "*".
QStringList QtNameFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == "*.*") {
                pattern = "*";
            }
        }
        result << parts[i] + " (" + patterns.join(' ') + ")";
    }
    if (result.isEmpty()) {
        result << "(*)";
    }
    return result;
}

namespace {

// Qt's own file dialog reads double quotes in a typed name as a list of quoted names, so a file
// whose name holds quotes ("my "odd" name.bin") could not be opened by typing its name. Here a
// typed text with quotes that names an existing file as it stands opens that file; any other
// text goes Qt's way.
class OpenFileDialog : public QFileDialog {
  public:
    explicit OpenFileDialog(QWidget* owner) : QFileDialog(owner) {}

    // The file chosen by its literal name, when that was the way.
    const std::optional<QString>& LiteralChoice() const { return literalChoice_; }

    void accept() override {
        const auto* nameField = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = nameField != nullptr ? nameField->text() : QString();
        if (typed.contains('"')) {
            const QFileInfo named(directory(), typed);
            if (named.isFile()) {
                literalChoice_ = named.absoluteFilePath();
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }

  private:
    std::optional<QString> literalChoice_;
};

// Gives the box the width at which its caption shows in full in its title bar, where its text
// and buttons alone would make it narrower. Done once the box holds all it shows: the box lays
// itself out anew whenever a part is added.
void FitCaption(QMessageBox& box) {
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()); grid != nullptr) {
        grid->addItem(new QSpacerItem(CaptionFitWidth(box.windowTitle().toStdString()), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

// The window of a progress dialog. Escape and the close box ask for Cancel, as the button
// does; the dialog goes only when its owner destroys it.
class ProgressWindow : public QDialog {
  public:
    ProgressWindow(QWidget* owner, std::function<void()> cancel)
        : QDialog(owner), cancel_(std::move(cancel)) {
        setObjectName(QStringLiteral("ProgressDialog"));
        auto* layout = new QVBoxLayout(this);
        lines_ = new QLabel(this);
        lines_->setObjectName(QStringLiteral("ProgressLines"));
        lines_->setTextFormat(Qt::PlainText);
        lines_->setMinimumWidth(320);
        bar_ = new QProgressBar(this);
        bar_->setObjectName(QStringLiteral("ProgressBar"));
        cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
        cancelButton_->setObjectName(QStringLiteral("CancelButton"));
        cancelButton_->setAutoDefault(false);
        layout->addWidget(lines_);
        layout->addWidget(bar_);
        layout->addWidget(cancelButton_, 0, Qt::AlignRight);
        connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel_(); });
    }

    void Show(const ProgressView& view) {
        QStringList lines;
        for (const std::string& line : view.lines) {
            lines << QString::fromStdString(line);
        }
        lines_->setText(lines.join('\n'));
        // A bar of no steps would be drawn as a busy indicator.
        bar_->setRange(0, view.total > 0 ? 1000 : 1);
        bar_->setValue(view.total > 0 ? static_cast<int>(view.done * 1000 / view.total) : 0);
        cancelButton_->setEnabled(!view.cancelling);
    }

    void reject() override { cancel_(); }

  protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        cancel_();
    }

  private:
    std::function<void()> cancel_;
    QLabel* lines_;
    QProgressBar* bar_;
    QPushButton* cancelButton_;
};

class QtProgressDialog : public ProgressDialog {
  public:
    QtProgressDialog(QWidget* owner, const std::string& caption)
        : window_(new ProgressWindow(owner, [this] {
              if (onCancel) {
                  onCancel();
              }
          })) {
        window_->setWindowTitle(QString::fromStdString(caption));
        window_->setModal(false);
        // The window goes on taking input during the batch: the dialog stays clear of it.
        window_->adjustSize();
        if (owner != nullptr) {
            PlaceBesideOwner(*window_, *owner);
        }
        window_->show();
    }
    ~QtProgressDialog() override { delete window_.data(); }
    QtProgressDialog(const QtProgressDialog&) = delete;
    QtProgressDialog& operator=(const QtProgressDialog&) = delete;

    void Show(const ProgressView& view) override {
        if (window_) {
            window_->Show(view);
        }
    }

  private:
    // Gone already when its owner was destroyed first.
    QPointer<ProgressWindow> window_;
};

class QtDialogs : public DialogSeam {
  public:
    int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                       MessageBoxIcon icon) override {
        QMessageBox box(QtIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                        QMessageBox::Ok, owner);
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::ApplicationModal);
        FitCaption(box);
        box.exec();
        return kIdOk;
    }

    std::optional<std::string> ShowOpenDialog(QWidget* owner,
                                              const OpenDialogRequest& request) override {
        OpenFileDialog dialog(owner);
        // Qt's own dialog behaves the same on every desktop and under a bare X server.
        dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setNameFilters(QtNameFilters(request.filter));
        if (!request.fileName.empty()) {
            dialog.selectFile(QString::fromStdString(request.fileName));
        }
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        if (dialog.LiteralChoice()) {
            return dialog.LiteralChoice()->toStdString();
        }
        if (dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return dialog.selectedFiles().first().toStdString();
    }

    std::optional<std::string> ShowFolderDialog(QWidget* owner,
                                                const FolderDialogRequest& request) override {
        QFileDialog dialog(owner, QString::fromStdString(request.caption));
        dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setWindowModality(Qt::ApplicationModal);
        if (!request.folder.empty()) {
            dialog.setDirectory(QString::fromStdString(request.folder));
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return dialog.selectedFiles().first().toStdString();
    }

    OverwriteAnswer AskOverwrite(QWidget* owner, const std::string& text,
                                 const std::string& caption) override {
        QMessageBox box(QMessageBox::Question, QString::fromStdString(caption),
                        QString::fromStdString(text), QMessageBox::NoButton, owner);
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::ApplicationModal);
        QPushButton* overwrite =
            box.addButton(QStringLiteral("Overwrite All"), QMessageBox::AcceptRole);
        QPushButton* skip = box.addButton(QStringLiteral("Skip Existing"), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        // Enter keeps what is there; only a click on "Overwrite All" replaces it.
        box.setDefaultButton(skip);
        box.setEscapeButton(cancel);
        FitCaption(box);
        box.exec();
        if (box.clickedButton() == overwrite) {
            return OverwriteAnswer::OverwriteAll;
        }
        if (box.clickedButton() == skip) {
            return OverwriteAnswer::SkipExisting;
        }
        return OverwriteAnswer::Cancel;
    }

    void ShowReport(QWidget* owner, const Report& report) override {
        QMessageBox box(QtIcon(report.icon), QString::fromStdString(report.caption),
                        QString::fromStdString(report.text), QMessageBox::Ok, owner);
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::ApplicationModal);
        if (!report.details.empty()) {
            box.setDetailedText(QString::fromStdString(report.details));
        }
        FitCaption(box);
        box.exec();
    }

    std::optional<ExportChoices> AskExportOptions(QWidget* owner,
                                                  const ExportOptionsRequest& request) override {
        return RunExportOptionsDialog(owner, request);
    }

    std::unique_ptr<ProgressDialog> OpenProgressDialog(QWidget* owner,
                                                       const std::string& caption) override {
        return std::make_unique<QtProgressDialog>(owner, caption);
    }
};

}  // namespace

int CaptionFitWidth(const std::string& caption) {
    // Most desktops draw titles in bold; the window icon and the title buttons take about a
    // square of the bar's height each, and the bar keeps a margin at either end.
    constexpr int kSquares = 4;
    constexpr int kBarPaddingPixels = 8;
    constexpr int kMarginPixels = 16;
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(QString::fromStdString(caption)) +
           kSquares * (metrics.height() + kBarPaddingPixels) + kMarginPixels;
}

DialogSeam& Dialogs() {
    static QtDialogs real;
    DialogSeam* installed = InstalledSeam<DialogSeam>();
    return installed != nullptr ? *installed : real;
}

}  // namespace platform
