/*
 * Runs a scan through a real main window inside this process and measures what it costs. A
 * zero-interval timer fires each time the scan hands control back to event handling, and records
 * the gaps between those moments. The fake dialogs give the path, and their message callback marks
 * the end of the scan. If asked, a second thread posts close events, and an event filter notes
 * when each one reaches the window. Memory figures come from the process status before and after
 * the scan, and the form is destroyed before the figures are returned.
 */
#include "bench/WindowScanMeasure.h"

#include <stdlib.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "bench/Processes.h"
#include "platform/gui/Application.h"
#include "platform/gui/DialogSeam.h"
#include "tests/support/FakeDialogs.h"
#include "ui/MainWindow.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// Kept as a double, so a gap of 0.4 ms is not rounded down to zero.
double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Nanoseconds on the clock, in a form that can be kept in an atomic.
std::int64_t Ticks(Clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

// Notes when the window handles a close request.
class CloseWatch : public QObject {
  public:
    // Stays 0 until the first close event arrives. It is written on the GUI thread and polled by
    // the requester thread, which is why it is atomic.
    std::atomic<std::int64_t> answered{0};

  protected:
    // The stamp is taken when a close event is dispatched to the form. That happens only while the
    // scan pumps events, so the stamp shows how late the window answered. Returning the base
    // result lets the event go on to the window.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            answered = Ticks(Clock::now());
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

WindowScanFigures MeasureWindowScan(const std::string& path, bool closeRequests, bool folder) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::Application().Initialize();
    platform::Application().CreateForm(ui::Form1);
    ui::TForm1* form = ui::Form1;
    form->show();
    // Lets the shown window settle before anything is timed.
    QCoreApplication::processEvents();

    WindowScanFigures figures;
    testsupport::FakeDialogs dialogs;
    platform::ScopedDialogSeam seam(dialogs);
    if (folder) {
        closeRequests = false;
        dialogs.folderAnswers.push_back(path);
    } else {
        dialogs.openAnswers.push_back(path);
    }

    // A timer without delay fires each time the window handles its events.
    Clock::time_point lastPump;
    QTimer atEveryPump;
    atEveryPump.setInterval(0);
    // The first gap runs from start, and each later gap from the previous pump. For example, pumps
    // at 3 ms and then 40 ms after start give longestGapMs 37.
    QObject::connect(&atEveryPump, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        figures.longestGapMs = std::max(figures.longestGapMs, Milliseconds(now - lastPump));
        lastPump = now;
        ++figures.pumps;
    });
    Clock::time_point end;
    // The stretch from the last pump to the message counts as a gap as well. Stopping the timer
    // here keeps the layout rounds below out of pumps and longestGapMs.
    dialogs.onMessage = [&](const testsupport::FakeDialogs::Message&) {
        end = Clock::now();
        figures.longestGapMs = std::max(figures.longestGapMs, Milliseconds(end - lastPump));
        atEveryPump.stop();
    };

    CloseWatch watch;
    form->installEventFilter(&watch);
    std::atomic<bool> scanning{true};
    std::thread requester;
    if (closeRequests) {
        requester = std::thread([&] {
            while (scanning) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                const std::int64_t posted = Ticks(Clock::now());
                QCoreApplication::postEvent(form, new QCloseEvent);
                // A close event is only stamped after it was posted, so a stamp at or past posted
                // answers this request and not an earlier one. The scan ending also ends the wait.
                while (scanning && watch.answered < posted) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                // A request that is still unanswered when the scan ends is not counted.
                if (watch.answered >= posted) {
                    // Nanosecond ticks to milliseconds: a difference of 2,500,000 gives 2.5.
                    const double answerMs = static_cast<double>(watch.answered - posted) / 1e6;
                    figures.longestAnswerMs = std::max(figures.longestAnswerMs, answerMs);
                    ++figures.closeRequests;
                }
            }
        });
    }

    ResetPeakMemory();
    const double residentBefore = StatusMiB("VmRSS");
    const Clock::time_point start = Clock::now();
    lastPump = start;
    atEveryPump.start();
    if (folder) {
        form->OpenFolder1->trigger();
    } else {
        form->Button1->click();
    }
    // Set only after the click returns, because the whole scan runs inside that call. The join
    // below comes before any figure is read, since the requester thread writes longestAnswerMs and
    // closeRequests.
    scanning = false;
    if (requester.joinable()) {
        requester.join();
    }
    figures.seconds = std::chrono::duration<double>(end - start).count();
    figures.rows = form->ListBox1->Count();
    // The list lays out its rows in batches while the window is idle; let it finish.
    for (int round = 0; round < 1000; ++round) {
        QCoreApplication::processEvents();
    }
    figures.residentGrowthMiB = StatusMiB("VmRSS") - residentBefore;
    // The peak is compared with the resident memory before the scan, not with an earlier peak.
    figures.peakGrowthMiB = StatusMiB("VmHWM") - residentBefore;

    // The watch is a local, so it is taken off the form before returning.
    form->removeEventFilter(&watch);
    platform::Application().DestroyForms();
    return figures;
}

}  // namespace bench
