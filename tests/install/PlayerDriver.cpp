// A Qt plugin that drives the installed player from inside, for the installed player's test.
// Under the offscreen platform no input reaches a program from outside, so Qt itself loads this
// into the unchanged player: QT_QPA_GENERIC_PLUGINS=kestrin-player-driver, with the plugin in
// the generic/ folder of a QT_PLUGIN_PATH entry.
//
// Its script: once the main window has listed the streams of the file named on the command line
// (its count message has come), select the first row, click Play, then Convert to Wav, then close
// the window. Every message box is answered with OK as soon as it is up. What happens goes, a line
// each and at once, to the file named by KESTRIN_DRIVER_REPORT: "message <caption>|<text>" per box
// and "step <name>" after each step, so that a run that stops short shows how far it came.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QTimer>

#include <fstream>
#include <string>

namespace testsupport {
namespace {

constexpr int kTickMs = 20;

class PlayerDriver : public QObject {
  public:
    PlayerDriver() {
        // The application is still being made: start once its event loop runs.
        QMetaObject::invokeMethod(
            this,
            [this] {
                connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
                timer_.start(kTickMs);
            },
            Qt::QueuedConnection);
    }

  private:
    void Report(const std::string& line) {
        std::ofstream(qEnvironmentVariable("KESTRIN_DRIVER_REPORT").toStdString(), std::ios::app)
            << line << '\n';
    }

    // Also runs in the event passes of a running command and of a message box's own loop.
    void Tick() {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            Report("message " + box->windowTitle().toStdString() + "|" + box->text().toStdString());
            scanEnded_ = scanEnded_ || box->text().startsWith(QLatin1String("Founded"));
            box->done(QMessageBox::Ok);
            return;
        }
        // The scan lists rows while it runs; its count message comes at its end.
        if (busy_ || done_ || !scanEnded_) {
            return;
        }
        QWidget* form = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("Form1") && window->isVisible()) {
                form = window;
            }
        }
        auto* list = form != nullptr ? form->findChild<QAbstractItemView*>("ListBox1") : nullptr;
        if (list == nullptr || list->model()->rowCount() == 0) {
            return;
        }
        done_ = true;
        // Not from here: Qt holds a timer back while its own handler runs, and the commands'
        // message boxes need the next ticks.
        QMetaObject::invokeMethod(
            this, [this, form, list] { RunScript(form, list); }, Qt::QueuedConnection);
    }

    void RunScript(QWidget* form, QAbstractItemView* list) {
        busy_ = true;
        list->setCurrentIndex(list->model()->index(0, 0));
        form->findChild<QAbstractButton*>("Button3")->click();
        Report("step played");
        form->findChild<QAbstractButton*>("Button5")->click();
        Report("step converted");
        busy_ = false;
        form->close();
        Report("step closed");
    }

    QTimer timer_;
    bool scanEnded_ = false;
    bool busy_ = false;
    bool done_ = false;
};

}  // namespace

class PlayerDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "player-driver.json")

  public:
    QObject* create(const QString&, const QString&) override { return new PlayerDriver(); }
};

}  // namespace testsupport

#include "PlayerDriver.moc"
