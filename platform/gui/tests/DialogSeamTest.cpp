/*
 * Tests the real dialog seam with the dialogs Qt puts up: message boxes with each icon and a width
 * that fits the caption, the open and folder dialogs, the overwrite question, the report with
 * details, the modeless progress dialog and the export options dialog. Each test arms WhenShown
 * before calling the seam, whose call blocks in the dialog's own event loop. The armed inspection
 * then checks the dialog and closes it, which lets the seam's call return with the answer that is
 * checked last.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files/MessageBoxIcon.h"
#include "platform/gui/DialogSeam.h"
#include "tests/support/ScratchDirectory.h"

namespace {

// Runs inspect on the modal widget that the real seam puts up, from inside its event loop.
template <class Dialog>
void WhenShown(std::function<void(Dialog&)> inspect) {
    // A zero-delay timer fires only once an event loop runs, here the modal one that the seam's
    // call enters, so the dialog is already the active modal widget. An ASSERT that fails inside
    // ends only this lambda.
    QTimer::singleShot(0, [inspect] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        inspect(*dialog);
    });
}

// One icon: the seam's enum value, the desktop flag it converts to, and the icon the Qt box must
// show.
struct IconCase {
    const char* name;
    platform::MessageBoxIcon icon;
    int flagValue;  // the desktop's
    QMessageBox::Icon qtIcon;
};

class RealMessageBoxTest : public testing::TestWithParam<IconCase> {};

TEST_P(RealMessageBoxTest, ShowsTheTextAsWrittenUnderItsCaptionWithOnlyAnOkButton) {
    bool inspected = false;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "Information");
        // Angle brackets and the ampersand appear unchanged because the box is set to plain text,
        // not rich text.
        EXPECT_EQ(box.text(), "Founded *.asf: <3> & more");
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        EXPECT_EQ(box.icon(), GetParam().qtIcon);
        EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
        EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
        // The box is at least as wide as CaptionFitWidth gives for its caption.
        EXPECT_GE(box.width(), platform::CaptionFitWidth("Information"));
        inspected = true;
        box.button(QMessageBox::Ok)->click();
    });

    const int result = platform::Dialogs().ShowMessageBox(nullptr, "Founded *.asf: <3> & more",
                                                          "Information", GetParam().icon);

    EXPECT_TRUE(inspected);
    EXPECT_EQ(result, platform::kIdOk);
    EXPECT_EQ(platform::FlagValue(GetParam().icon), GetParam().flagValue);
}

// The count message's caption is longer than its text; a long caption widens any box.
TEST(RealMessageBoxWidth, IsEnoughForTheCaptionWhateverTheText) {
    // A caption far longer than any of the texts it is shown with.
    const std::string caption = "Information about what was found: " + std::string(8, 'W');
    const int fit = platform::CaptionFitWidth(caption);
    EXPECT_GT(fit, QFontMetrics(QFontDatabase::systemFont(QFontDatabase::TitleFont))
                       .horizontalAdvance(QString::fromStdString(caption)));
    // The message box, the overwrite question and the report each come up as a QMessageBox, and
    // each must reach the fit width.
    for (const auto& show : std::vector<std::function<void()>>{
             [&] {
                 platform::Dialogs().ShowMessageBox(nullptr, "4", caption,
                                                    platform::MessageBoxIcon::Information);
             },
             [&] { platform::Dialogs().AskOverwrite(nullptr, "1 of 2 exist", caption); },
             [&] {
                 platform::Dialogs().ShowReport(
                     nullptr, {"Converted 1 of 1", "", caption, platform::MessageBoxIcon::None});
             }}) {
        int width = 0;
        WhenShown<QMessageBox>([&](QMessageBox& box) {
            width = box.width();
            // Rejecting and then closing ends the box whatever buttons it has; the overwrite
            // question, for one, has no Ok.
            box.reject();
            box.close();
        });
        show();
        EXPECT_GE(width, fit);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Flags, RealMessageBoxTest,
    testing::Values(
        IconCase{"OkOnly", platform::MessageBoxIcon::None, 0, QMessageBox::NoIcon},
        IconCase{"Stop", platform::MessageBoxIcon::Stop, 16, QMessageBox::Critical},
        IconCase{"Question", platform::MessageBoxIcon::Question, 32, QMessageBox::Question},
        IconCase{"Exclamation", platform::MessageBoxIcon::Exclamation, 48, QMessageBox::Warning},
        IconCase{"Information", platform::MessageBoxIcon::Information, 64,
                 QMessageBox::Information}),
    [](const auto& row) { return std::string(row.param.name); });

class RealOpenDialogTest : public testing::Test {
  protected:
    // directory_ is declared first, so it exists when existing_ is created in it.
    testsupport::ScratchDirectory directory_;
    std::string existing_ = directory_.Write("noextension", "");
};

TEST_F(RealOpenDialogTest, OpensOnTheGivenFileAcceptsOnlyExistingFilesAndGivesItsFullPath) {
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        // The filter "*.*|*.*" becomes one entry whose pattern is "*", so a name without a dot,
        // such as the scratch file here, is offered too.
        EXPECT_EQ(dialog.nameFilters(), QStringList{"*.* (*)"});
        // The dialog opens with the given file already chosen.
        EXPECT_EQ(dialog.selectedFiles(), QStringList{QString::fromStdString(existing_)});
        // QFileDialog's own accept checks that the chosen file exists.
        static_cast<QDialog&>(dialog).accept();
    });

    const std::optional<std::string> chosen =
        platform::Dialogs().ShowOpenDialog(nullptr, {"*.*|*.*", existing_});

    EXPECT_EQ(chosen, existing_);
}

// A file to create and the name typed for it in the dialog's name field.
struct TypedNameCase {
    const char* name;
    std::string file;   // created in the scratch directory
    std::string typed;  // <dir> stands for the scratch directory

    friend void PrintTo(const TypedNameCase& c, std::ostream* os) { *os << c.name; }
};

class TypedNameTest : public RealOpenDialogTest,
                      public testing::WithParamInterface<TypedNameCase> {};

TEST_P(TypedNameTest, OpensTheFileThatTheTypedNameNames) {
    const std::string file = directory_.Write(GetParam().file, "");
    std::string typed = GetParam().typed;
    if (const auto at = typed.find("<dir>"); at != std::string::npos) {
        // Five is the length of "<dir>", which is replaced by the scratch directory's path.
        typed.replace(at, 5, directory_.Path());
    }
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
        auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameField, nullptr);
        // Opened with no file chosen, in the scratch directory, where the name is typed.
        dialog.setDirectory(QString::fromStdString(directory_.Path()));
        QTest::keyClicks(nameField, QString::fromStdString(typed));
        static_cast<QDialog&>(dialog).accept();
        // A dialog still visible after accept has refused the name; rejecting it lets the seam's
        // call return, so the test reports the failure instead of waiting.
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the dialog refused " << typed;
            dialog.reject();
        }
    });

    // Opened with no file name, the seam must return the full path of the file just created.
    EXPECT_EQ(platform::Dialogs().ShowOpenDialog(nullptr, {"*.*|*.*", ""}), file);
}

// Names containing double quotes, typed bare or after the full directory path, and a name that is
// only a quoted word must each name one file, as a plain name does.
INSTANTIATE_TEST_SUITE_P(
    Names, TypedNameTest,
    testing::Values(TypedNameCase{"QuotesInTheName", "my \"odd\" name.bin", "my \"odd\" name.bin"},
                    TypedNameCase{"QuotesInAFullPath", "my \"odd\" name.bin",
                                  "<dir>my \"odd\" name.bin"},
                    TypedNameCase{"OnlyQuotesAround", "\"quoted\"", "\"quoted\""},
                    TypedNameCase{"PlainName", "plain.bin", "plain.bin"}),
    [](const auto& row) { return std::string(row.param.name); });

// A rejected dialog gives nullopt, not the file it opened on.
TEST_F(RealOpenDialogTest, CancellingGivesNothing) {
    WhenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(platform::Dialogs().ShowOpenDialog(nullptr, {"*.*|*.*", existing_}), std::nullopt);
}

TEST_F(RealOpenDialogTest, TheFolderDialogOpensInTheGivenFolderAndOffersFoldersOnly) {
    const std::string folder = directory_.Path() + "chosen";
    // Created with mkdir, so that a real folder exists to be selected.
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_TRUE(dialog.testOption(QFileDialog::ShowDirsOnly));
        EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
        EXPECT_EQ(dialog.windowTitle(), "Convert to Folder");
        EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
        // Path() ends with a separator and absolutePath does not, so one is added before
        // comparing.
        EXPECT_EQ(dialog.directory().absolutePath().toStdString() + "/", directory_.Path());
        dialog.selectFile(QString::fromStdString(folder));
        static_cast<QDialog&>(dialog).accept();
    });

    EXPECT_EQ(
        platform::Dialogs().ShowFolderDialog(nullptr, {"Convert to Folder", directory_.Path()}),
        folder);

    // Cancelling gives no folder, even when the dialog opened on one.
    WhenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(platform::Dialogs().ShowFolderDialog(nullptr, {"Convert to Folder", folder}),
              std::nullopt);
}

// Which button the test presses and which answer the seam must turn it into.
struct OverwriteButtonCase {
    const char* name;
    const char* button;  // the caption clicked; nullptr: the box is closed with Escape
    platform::OverwriteAnswer answer;
};

class RealOverwriteQuestionTest : public testing::TestWithParam<OverwriteButtonCase> {};

TEST_P(RealOverwriteQuestionTest, OffersOverwriteSkipAndCancelWithSkipAsTheDefault) {
    WhenShown<QMessageBox>([](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "Convert to Folder");
        EXPECT_EQ(box.text(), "2 of <3> exist & more");
        EXPECT_EQ(box.icon(), QMessageBox::Question);
        QStringList captions;
        for (QAbstractButton* button : box.buttons()) {
            captions << button->text();
        }
        // Sorted, because a message box lays its buttons out by the platform's order of roles, not
        // in the order they were added.
        captions.sort();
        EXPECT_EQ(captions, (QStringList{"Cancel", "Overwrite All", "Skip Existing"}));
        ASSERT_NE(box.defaultButton(), nullptr);
        EXPECT_EQ(box.defaultButton()->text(), "Skip Existing");
        if (GetParam().button == nullptr) {
            // Escape on this box must give Cancel, as the Escape case expects.
            QTest::keyClick(&box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* button : box.buttons()) {
            if (button->text() == GetParam().button) {
                button->click();
            }
        }
    });

    EXPECT_EQ(
        platform::Dialogs().AskOverwrite(nullptr, "2 of <3> exist & more", "Convert to Folder"),
        GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, RealOverwriteQuestionTest,
    testing::Values(OverwriteButtonCase{"OverwriteAll", "Overwrite All",
                                        platform::OverwriteAnswer::OverwriteAll},
                    OverwriteButtonCase{"SkipExisting", "Skip Existing",
                                        platform::OverwriteAnswer::SkipExisting},
                    OverwriteButtonCase{"Cancel", "Cancel", platform::OverwriteAnswer::Cancel},
                    OverwriteButtonCase{"Escape", nullptr, platform::OverwriteAnswer::Cancel}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RealReportTest, ShowsItsTextWithTheDetailsOnRequest) {
    WhenShown<QMessageBox>([](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "Convert to Folder");
        EXPECT_EQ(box.text(), "Converted 0 of 12\nand 2 more");
        EXPECT_EQ(box.icon(), QMessageBox::Warning);
        // The details go into the box's detailed text, which Qt shows in a read-only text box that
        // is looked up below.
        EXPECT_EQ(box.detailedText(), "a: failed\nb: failed\n");
        const auto* details = box.findChild<QTextEdit*>();
        ASSERT_NE(details, nullptr);
        EXPECT_TRUE(details->isReadOnly());
        box.button(QMessageBox::Ok)->click();
    });
    platform::Dialogs().ShowReport(
        nullptr, {"Converted 0 of 12\nand 2 more", "a: failed\nb: failed\n", "Convert to Folder",
                  platform::MessageBoxIcon::Exclamation});

    // Without details, the box has no detailed text.
    WhenShown<QMessageBox>([](QMessageBox& box) {
        EXPECT_EQ(box.detailedText(), "");
        box.button(QMessageBox::Ok)->click();
    });
    platform::Dialogs().ShowReport(nullptr, {"Converted 3 of 3", "", "Convert to Folder",
                                             platform::MessageBoxIcon::Information});
}

TEST(RealProgressDialogTest, StaysUpBesideTheWindowAndAsksForCancelUntilItIsDestroyed) {
    QWidget owner;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // An owner near the screen's top-left corner leaves room to its right, which is BesideOwner's
    // first choice.
    owner.setGeometry(available.left() + 20, available.top() + 40, 314, 210);
    owner.show();
    int cancels = 0;
    std::unique_ptr<platform::ProgressDialog> progress =
        platform::Dialogs().OpenProgressDialog(&owner, "Convert to Folder");
    progress->onCancel = [&] { ++cancels; };
    // Found by object name among the owner's children, so the dialog is parented to the owner.
    auto* window = owner.findChild<QDialog*>("ProgressDialog");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->frameGeometry().intersects(owner.frameGeometry()))
        << "the list and the buttons stay in view";
    EXPECT_TRUE(available.contains(window->frameGeometry()));
    // Exactly one pixel past the owner's frame: the nearest place to its right.
    EXPECT_EQ(window->frameGeometry().left(), owner.frameGeometry().right() + 1) << "beside it";
    EXPECT_FALSE(window->isModal()) << "the window goes on taking input";
    EXPECT_EQ(window->windowTitle(), "Convert to Folder");

    progress->Show({{"3 of 12 done", "Converting music.big4.asf", "Elapsed 0:05"}, 3, 12, false});
    EXPECT_EQ(window->findChild<QLabel*>("ProgressLines")->text(),
              "3 of 12 done\nConverting music.big4.asf\nElapsed 0:05");
    const auto* bar = window->findChild<QProgressBar*>("ProgressBar");
    // The bar may use its own scale; its value over its maximum, scaled to 12, must come back to
    // the 3 done.
    EXPECT_EQ(bar->value() * 12 / bar->maximum(), 3);
    auto* cancel = window->findChild<QPushButton*>("CancelButton");
    // The Cancel button, Escape and closing the window each call onCancel once, giving 3, and none
    // of them hides the window.
    cancel->click();
    QTest::keyClick(window, Qt::Key_Escape);
    window->close();
    EXPECT_EQ(cancels, 3);
    EXPECT_TRUE(window->isVisible()) << "it goes when its owner destroys it";

    // With the last field true, as while cancelling, the Cancel button is disabled.
    progress->Show({{"3 of 12 done", "Cancelling…", "Elapsed 0:06"}, 3, 12, true});
    EXPECT_FALSE(cancel->isEnabled());
    // Destroying the ProgressDialog object removes its window from the owner's children.
    progress.reset();
    EXPECT_EQ(owner.findChild<QDialog*>("ProgressDialog"), nullptr);
}

}  // namespace

namespace {

using platform::ExportChoices;

// The export options dialog shows the choices it is given, offers only the fields that the
// chosen loop handling takes, says the problem with the typed numbers and offers OK only
// without one, and gives back what the user chose; Cancel gives nothing.
TEST(RealExportOptionsDialogTest, ShowsTheChoicesOffersWhatTheyTakeAndGivesBackTheNewOnes) {
    platform::ExportOptionsRequest request;
    // Starts as WAV at level 5 with one pass, loops "2" and fade "10".
    request.choices = {ExportChoices::Format::Wav, 5, ExportChoices::Loop::OnePass, "2", "10", "0"};
    // The highest level the spin box offers.
    request.mostFlacLevel = 8;
    // The dialog asks problem about the current choices; here loops "0" is the only problem, so
    // any other text clears it.
    request.problem = [](const ExportChoices& choices) {
        return choices.loops == "0" ? std::string("Loops: above 0") : std::string();
    };
    WhenShown<QDialog>([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Export Options");
        EXPECT_TRUE(dialog.isModal());
        const auto radio = [&](const char* name) { return dialog.findChild<QRadioButton*>(name); };
        const auto edit = [&](const char* name) { return dialog.findChild<QLineEdit*>(name); };
        auto* level = dialog.findChild<QSpinBox*>("flacLevel");
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_TRUE(radio("wav") && radio("flac") && radio("loopsThenFade") &&
                    radio("loopsThenEnding") && edit("loops") && edit("fade") &&
                    edit("fadeDelay") && level && buttons);
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        EXPECT_TRUE(radio("wav")->isChecked());
        EXPECT_TRUE(radio("onePass")->isChecked());
        EXPECT_EQ(edit("fade")->text(), "10");
        EXPECT_EQ(level->value(), 5);
        EXPECT_EQ(level->maximum(), 8);
        // The level is for FLAC only and one pass takes no loop count, so both start disabled.
        EXPECT_FALSE(level->isEnabled()) << "a level for WAV";
        EXPECT_FALSE(edit("loops")->isEnabled()) << "loops for one pass";

        radio("flac")->click();
        level->setValue(8);
        EXPECT_TRUE(level->isEnabled());
        radio("loopsThenEnding")->click();
        EXPECT_TRUE(edit("loops")->isEnabled());
        EXPECT_FALSE(edit("fade")->isEnabled()) << "a fade for the ending";
        edit("loops")->setText("0");
        EXPECT_EQ(dialog.findChild<QLabel*>("problem")->text(), "Loops: above 0");
        EXPECT_FALSE(ok->isEnabled());
        // The padded "2.5" has no problem and comes back trimmed, as the expected choices show.
        edit("loops")->setText(" 2.5 ");
        EXPECT_EQ(dialog.findChild<QLabel*>("problem")->text(), "");
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    });
    // The result holds every change: FLAC at level 8, loops then ending, loops "2.5", and the fade
    // unchanged.
    EXPECT_EQ(platform::Dialogs().AskExportOptions(nullptr, request),
              (ExportChoices{ExportChoices::Format::Flac, 8, ExportChoices::Loop::Ending, "2.5",
                             "10", "0"}));

    // Rejecting gives no choices at all, not the ones the dialog started with.
    WhenShown<QDialog>([](QDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(platform::Dialogs().AskExportOptions(nullptr, request), std::nullopt);
}

}  // namespace
