// Files dropped onto the real window, and a file named on the command line.
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <string>
#include <vector>

#include "ui/tests/MainWindowFixture.h"

namespace {

using ui::Form1;

class DropTest : public testsupport::MainWindowFixture {
  protected:
    // Drags the files over the window and drops them, as a file manager does; true when the
    // window took them.
    static bool Drop(const std::vector<std::string>& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& path : paths) {
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        }
        data.setUrls(urls);
        const QPoint at(90, 60);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form1, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form1, &drop);
        return enter.isAccepted() && drop.isAccepted();
    }
};

TEST_F(DropTest, ADroppedFileIsScannedAsOpenFileScansAChosenOne) {
    const std::string path = directory_.Write("music.dat", testsupport::Container({10, 20}));
    Form1->show();

    ASSERT_TRUE(Drop({path}));
    // Pumps the queue before looking at the list and the messages.
    QApplication::processEvents();

    EXPECT_EQ(Rows(), (std::vector<std::string>{"music.dat1.asf", "music.dat2.asf"}));
    EXPECT_EQ(Form1->StatusBar1->PanelText(), "music.dat");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Founded *.asf: 2"});
    EXPECT_EQ(ui::streamCatalogue.ContainerPath(), path);
    // A dropped file goes straight to the scan, with no open dialog.
    EXPECT_TRUE(dialogs_.openRequests.empty());
}

TEST_F(DropTest, SeveralFilesAreRefusedWithANoticeAndTheListStays) {
    const std::string first = directory_.Write("first.dat", testsupport::Container({10}));
    const std::string second = directory_.Write("second.dat", testsupport::Container({10}));
    // The first file is open before the drop, so a list that stays can be told apart.
    OpenFile(first);
    dialogs_.messages.clear();
    Form1->show();

    EXPECT_FALSE(Drop({second, first})) << "the source is told that the drop was not taken";
    QApplication::processEvents();

    EXPECT_EQ(Form1->StatusBar1->PanelText(), "Drop one file at a time: 2 files were dropped");
    EXPECT_EQ(Rows(), std::vector<std::string>{"first.dat1.asf"});
    EXPECT_TRUE(dialogs_.messages.empty());

    // Stop starts a new command, which clears the notice and leaves the panel showing the open
    // container's name again.
    Form1->Button2->click();
    EXPECT_EQ(Form1->StatusBar1->PanelText(), "first.dat") << "until the next command";
}

TEST_F(DropTest, ADroppedFolderOrMissingFileIsReportedAsForTheCommandLine) {
    Form1->show();
    // One path that names nothing is still taken by the window, then reported by the opening step
    // as a missing file.
    ASSERT_TRUE(Drop({directory_.Path() + "gone.dat"}));
    QApplication::processEvents();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Cannot open file \"" + directory_.Path() +
                                                       "gone.dat\". No such file or directory."});
}

TEST_F(DropTest, ADropDuringAScanIsRefusedAndTheScanGoesOn) {
    // A large stream makes the scan long enough to pump events before it finishes.
    const std::string scanned = directory_.Write("big.dat", testsupport::Container({300000}));
    const std::string dropped = directory_.Write("other.dat", testsupport::Container({10}));
    Form1->show();
    // The scan's first pump runs what waits in the event queue: the drop arrives there.
    std::optional<bool> takenDuringScan;
    dialogs_.onOpenDialog = [&](const auto&) {
        // A zero-delay timer puts the drop in the event queue while the open dialog is answered,
        // so the scan's first pump delivers it mid-scan.
        QTimer::singleShot(0, Form1, [&] { takenDuringScan = Drop({dropped}); });
    };

    OpenFile(scanned);
    QApplication::processEvents();

    // Without a value the timer never fired during the scan and the check below would prove
    // nothing.
    ASSERT_TRUE(takenDuringScan.has_value()) << "the scan pumped";
    EXPECT_FALSE(*takenDuringScan);
    EXPECT_EQ(Rows(), std::vector<std::string>{"big.dat1.asf"});
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Founded *.asf: 1"});

    // Once the scan has finished the same drop is taken again.
    EXPECT_TRUE(Drop({dropped})) << "after the scan";
}

}  // namespace
