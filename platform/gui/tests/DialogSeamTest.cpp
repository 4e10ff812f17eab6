#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "platform/gui/DialogSeam.h"
#include "tests/support/ScratchDirectory.h"

namespace {

// Runs inspect on the modal widget that the real seam puts up, from inside its event loop.
template <class Dialog>
void WhenShown(std::function<void(Dialog&)> inspect) {
    QTimer::singleShot(0, [inspect] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        inspect(*dialog);
    });
}

struct IconCase {
    const char* name;
    int flags;
    QMessageBox::Icon icon;
};

class RealMessageBoxTest : public testing::TestWithParam<IconCase> {};

TEST_P(RealMessageBoxTest, ShowsTheTextAsWrittenUnderItsCaptionWithOnlyAnOkButton) {
    bool inspected = false;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "Information");
        EXPECT_EQ(box.text(), "Founded *.asf: <3> & more");
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        EXPECT_EQ(box.icon(), GetParam().icon);
        EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
        EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
        inspected = true;
        box.button(QMessageBox::Ok)->click();
    });

    const int result = platform::Dialogs().ShowMessageBox(nullptr, "Founded *.asf: <3> & more",
                                                          "Information", GetParam().flags);

    EXPECT_TRUE(inspected);
    EXPECT_EQ(result, platform::kIdOk);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, RealMessageBoxTest,
    testing::Values(IconCase{"OkOnly", platform::kMbOk, QMessageBox::NoIcon},
                    IconCase{"Stop", platform::kMbIconStop, QMessageBox::Critical},
                    IconCase{"Question", platform::kMbIconQuestion, QMessageBox::Question},
                    IconCase{"Exclamation", platform::kMbIconExclamation, QMessageBox::Warning},
                    IconCase{"Information", platform::kMbIconInformation,
                             QMessageBox::Information}),
    [](const auto& row) { return std::string(row.param.name); });

class RealOpenDialogTest : public testing::Test {
  protected:
    testsupport::ScratchDirectory directory_;
    std::string existing_ = directory_.Write("noextension", "");
};

TEST_F(RealOpenDialogTest, OpensOnTheGivenFileAcceptsOnlyExistingFilesAndGivesItsFullPath) {
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog.nameFilters(), QStringList{"*.* (*)"});
        EXPECT_EQ(dialog.selectedFiles(), QStringList{QString::fromStdString(existing_)});
        // QFileDialog's own accept checks that the chosen file exists.
        static_cast<QDialog&>(dialog).accept();
    });

    const std::optional<std::string> chosen =
        platform::Dialogs().ShowOpenDialog(nullptr, {"*.*|*.*", existing_});

    EXPECT_EQ(chosen, existing_);
}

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
        typed.replace(at, 5, directory_.Path());
    }
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
        auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameField, nullptr);
        // Opened with no file chosen, in the scratch directory, where the name is typed.
        dialog.setDirectory(QString::fromStdString(directory_.Path()));
        QTest::keyClicks(nameField, QString::fromStdString(typed));
        static_cast<QDialog&>(dialog).accept();
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the dialog refused " << typed;
            dialog.reject();
        }
    });

    EXPECT_EQ(platform::Dialogs().ShowOpenDialog(nullptr, {"*.*|*.*", ""}), file);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TypedNameTest,
    testing::Values(TypedNameCase{"QuotesInTheName", "my \"odd\" name.bin", "my \"odd\" name.bin"},
                    TypedNameCase{"QuotesInAFullPath", "my \"odd\" name.bin",
                                  "<dir>my \"odd\" name.bin"},
                    TypedNameCase{"OnlyQuotesAround", "\"quoted\"", "\"quoted\""},
                    TypedNameCase{"PlainName", "plain.bin", "plain.bin"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(RealOpenDialogTest, CancellingGivesNothing) {
    WhenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(platform::Dialogs().ShowOpenDialog(nullptr, {"*.*|*.*", existing_}), std::nullopt);
}

}  // namespace
