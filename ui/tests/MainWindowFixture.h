#pragma once

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/FileRoutines.h"
#include "platform/gui/Application.h"
#include "platform/gui/DialogSeam.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/ScratchUserFolders.h"
#include "ui/MainWindow.h"

namespace testsupport {

// A container of the given streams, each "SCHl" + filler + "SCEl" 0x08, after a lead-in of 16
// zero bytes. Stream i's bytes are its filler and the 9 bytes of the two markers.
inline std::string Container(const std::vector<int>& fillerSizes) {
    std::string bytes(16, '\0');
    for (int filler : fillerSizes) {
        bytes += "SCHl" + std::string(static_cast<std::size_t>(filler), 'x') + "SCEl\x08";
    }
    return bytes;
}

// A container of streams with these bodies, each between "SCHl" and "SCEl" 0x08, after a lead-in
// of 16 zero bytes.
inline std::string ContainerOf(const std::vector<std::string>& bodies) {
    std::string bytes(16, '\0');
    for (const std::string& body : bodies) {
        bytes += "SCHl" + body + "SCEl\x08";
    }
    return bytes;
}

// The main window as the program creates it, with the program directory in a scratch
// directory, the user's folders of the test process without the player's files, and every
// dialog answered by the test.
class MainWindowFixture : public testing::Test {
  protected:
    void SetUp() override {
        // The window reads and keeps its options in the configuration folder: the test's own,
        // emptied.
        testsupport::ClearPlayerFolders(testsupport::ScratchUserFolders());
        platform::Application().Initialize();
        platform::Application().CreateForm(ui::Form1);
        platform::SetProgramDirectory(directory_.Path());
    }

    void TearDown() override {
        platform::Application().DestroyForms();
        platform::SetProgramDirectory("");
    }

    // "Open File" clicked, with the dialog answered by path (or cancelled).
    void OpenFile(std::optional<std::string> path) {
        dialogs_.openAnswers.push_back(std::move(path));
        ui::Form1->Button1->click();
    }

    void ShowAndFocus() {
        ui::Form1->show();
        QApplication::setActiveWindow(ui::Form1);
        ASSERT_TRUE(QTest::qWaitForWindowActive(ui::Form1));
    }

    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < ui::Form1->ListBox1->Count(); ++i) {
            rows.push_back(ui::Form1->ListBox1->Item(i));
        }
        return rows;
    }

    QPoint CentreOfRow(int row) const {
        const platform::TListBox& list = *ui::Form1->ListBox1;
        return list.visualRect(list.model()->index(row, 0)).center();
    }

    void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(ui::Form1->ListBox1->viewport(), Qt::LeftButton, modifiers,
                          CentreOfRow(row));
    }

    // Opens the list's popup menu with the Menu key, as the user does from the keyboard.
    static platform::TPopupMenu& OpenMenu() {
        ui::Form1->ListBox1->setFocus();
        QTest::keyClick(ui::Form1->ListBox1, Qt::Key_Menu);
        EXPECT_TRUE(ui::Form1->PopupMenu1->isVisible());
        return *ui::Form1->PopupMenu1;
    }

    // Chooses an entry of the open menu with the mouse; false when it could not be chosen.
    static bool Choose(platform::TMenuItem* item) {
        platform::TPopupMenu& menu = *ui::Form1->PopupMenu1;
        if (!menu.isVisible()) {
            return false;
        }
        const bool enabled = item->Enabled();
        QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier,
                          menu.actionGeometry(item).center());
        menu.hide();
        return enabled;
    }

    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& message : dialogs_.messages) {
            texts.push_back(message.text);
        }
        return texts;
    }

    testsupport::ScratchDirectory directory_;
    testsupport::FakeDialogs dialogs_;
    platform::ScopedDialogSeam seam_{dialogs_};
};

}  // namespace testsupport
