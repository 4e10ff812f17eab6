// A folder tree scanned through the real window: chosen from the list's menu, named on the
// command line or dropped; its rows played, converted and described; a close request during the
// scan.
#include <sys/stat.h>

#include <QCloseEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/FileContents.h"
#include "tests/support/StandIn.h"
#include "tests/support/StandInWav.h"
#include "ui/tests/MainWindowFixture.h"

namespace {

using platform::Application;
using ui::Form1;
using ui::TForm1;
using Lines = std::vector<std::string>;

const std::string kTop = "..SCHl top one SCEl\x08--SCHl top two SCEl\x08";
const std::string kLow = "SCHl the low one SCEl\x08";

class OpenFolderWindowTest : public testsupport::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        std::filesystem::create_directories(tree_ + "sub/deeper");
        testsupport::WriteFile(tree_ + "top.big", kTop);
        testsupport::WriteFile(tree_ + "sub/deeper/low.big", kLow);
        testsupport::WriteFile(tree_ + "sub/nothing.dat", "no streams");
        ASSERT_EQ(::mkfifo((tree_ + "sub/pipe").c_str(), 0600), 0);
    }

    void TearDown() override {
        // A test may have ended the program, and the window with it.
        if (Form1 != nullptr) {
            Form1->PopupMenu1->hide();
        }
        MainWindowFixture::TearDown();
    }

    void ExpectTheTreeListed() const {
        EXPECT_EQ(Rows(), (Lines{"top.big1.asf", "top.big2.asf", "sub/deeper/low.big1.asf"}));
        EXPECT_EQ(MessageTexts(), Lines{"Founded *.asf: 3"});
        EXPECT_EQ(Form1->StatusBar1->PanelText(),
                  "1 special file was not read (pipes, devices, sockets)");
        EXPECT_EQ(Form1->StatusBar1->PanelHint(),
                  "sub/pipe: it is a named pipe, not a regular file");
        EXPECT_EQ(Form1->ProgressBar1->Position(), Form1->ProgressBar1->Min());
    }

    testsupport::ScratchDirectory games_;
    const std::string tree_ = games_ / "game/";
};

TEST_F(OpenFolderWindowTest, TheMenusOpenFolderListsTheTreeAndItsRowsPlayConvertAndDescribe) {
    ShowAndFocus();
    dialogs_.folderAnswers.push_back(tree_);
    OpenMenu();
    ASSERT_TRUE(Choose(Form1->OpenFolder1));

    ASSERT_EQ(dialogs_.folderRequests.size(), 1U);
    EXPECT_EQ(dialogs_.folderRequests[0].caption, "Open Folder");
    ExpectTheTreeListed();

    // A row of the subfolder is converted into the same subfolder of the program directory,
    // from its own file.
    const testsupport::StandIn standIn(directory_.Path(), "wav");
    dialogs_.messages.clear();
    Form1->ListBox1->SetItemIndex(2);
    Form1->Button5->click();
    const std::string output = directory_ / "sub/deeper/low.big1.asf.wav";
    EXPECT_EQ(MessageTexts(), Lines{"File was saved to: " + output});
    EXPECT_EQ(testsupport::ReadFile(output), testsupport::StandInWavFor(kLow));

    // A row of the top file is described from that file (the row of the subfolder's file lies
    // at 0).
    const QAbstractItemModel& rows = *Form1->ListBox1->model();
    const std::string hint = rows.data(rows.index(1, 0), Qt::ToolTipRole).toString().toStdString();
    EXPECT_NE(hint.find("Size: 18 bytes\nStart offset: 22"), std::string::npos) << hint;

    // Cancelling the dialog keeps the list.
    dialogs_.folderAnswers.push_back(std::nullopt);
    OpenMenu();
    ASSERT_TRUE(Choose(Form1->OpenFolder1));
    EXPECT_EQ(Rows().size(), 3U);
}

// Convert All to Folder takes each row's stream from its own file and keeps the subfolders below
// the chosen folder.
TEST_F(OpenFolderWindowTest, ConvertAllToFolderKeepsTheSubfolders) {
    ShowAndFocus();
    Form1->OpenContainer(tree_);
    ASSERT_EQ(Rows().size(), 3U);
    const testsupport::StandIn standIn(directory_.Path(), "wav");
    const std::string out = games_ / "out/";
    dialogs_.folderAnswers.push_back(out);
    OpenMenu();
    ASSERT_TRUE(Choose(Form1->ConvertAlltoFolder1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs_.reports.empty(); }, 60000));

    EXPECT_EQ(testsupport::ReadFile(out + "top.big2.asf.wav"),
              testsupport::StandInWavFor("SCHl top two SCEl\x08"));
    EXPECT_EQ(testsupport::ReadFile(out + "sub/deeper/low.big1.asf.wav"),
              testsupport::StandInWavFor(kLow));
    EXPECT_EQ(testsupport::DirectoryEntries(out),
              (Lines{"sub", "top.big1.asf.wav", "top.big2.asf.wav"}));
}

TEST_F(OpenFolderWindowTest, AFolderNamedOnTheCommandLineOrDroppedIsScannedTheSame) {
    Form1->show();
    Form1->OpenContainer(tree_);
    ExpectTheTreeListed();
    EXPECT_EQ(ui::streamCatalogue.ContainerPath(), tree_);

    // Dropped onto the window, after a single file's scan.
    OpenFile(directory_.Write("music.dat", testsupport::Container({10})));
    dialogs_.messages.clear();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(tree_))});
    const QPoint at(90, 60);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form1, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form1, &drop);
    ASSERT_TRUE(drop.isAccepted());
    QApplication::processEvents();
    ExpectTheTreeListed();
}

// A tree can take minutes: a close request seen at one of the scan's pumps ends it there, and
// the program ends without the count message.
TEST_F(OpenFolderWindowTest, ClosingDuringAFolderScanEndsItWithoutTheCount) {
    std::filesystem::create_directories(tree_ + "many");
    for (int i = 0; i < 20; ++i) {
        testsupport::WriteFile(tree_ + "many/" + std::to_string(100 + i) + ".big",
                               std::string(200000, 'x') + kLow);
    }
    TForm1* form = Form1;
    dialogs_.folderAnswers.push_back(tree_);
    QTimer::singleShot(0, form, [form] {
        QCoreApplication::postEvent(form, new QCloseEvent);
        form->OpenFolder1->trigger();
    });

    Application().Run();

    EXPECT_EQ(MessageTexts(), Lines{});
    EXPECT_EQ(Form1, nullptr);
}

}  // namespace
