/*
 * Forwards the scan's dialog, status and progress calls to the main window's controls, but batches
 * new rows and the latest progress position. AddRow and SetProgressPosition only record;
 * ShowPending writes them out at a throttled pump, before a repaint, a range change or a message
 * box, and at destruction.
 */
#include "ui/MainWindowScanHost.h"

#include <algorithm>

#include "platform/gui/Application.h"
#include "ui/MainWindow.h"

namespace ui {

MainWindowScanHost::MainWindowScanHost(TForm1& form) : form_(form) {}

MainWindowScanHost::~MainWindowScanHost() {
    ShowPending();
}

void MainWindowScanHost::SetDialogFilter(const std::string& filter) {
    form_.OpenDialog1->SetFilter(filter);
}

bool MainWindowScanHost::ExecuteDialog() {
    return form_.OpenDialog1->Execute();
}

std::string MainWindowScanHost::DialogFileName() {
    return form_.OpenDialog1->FileName();
}

void MainWindowScanHost::SetStatusText(const std::string& text) {
    form_.StatusBar1->SetPanelText(text);
}

void MainWindowScanHost::SetStatusHint(const std::string& hint) {
    form_.StatusBar1->SetPanelHint(hint);
}

// Rows counted but not yet shown belong to the old list and go with it.
void MainWindowScanHost::ClearRows() {
    pendingRows_ = 0;
    form_.ListBox1->Clear();
}

void MainWindowScanHost::AddRow(const std::string&) {
    ++pendingRows_;
}

// count is how many rows stay. If the list shows 10 with 5 pending and count is 12, 2 stay
// pending; if count is 8, the list is cut to 8 and nothing stays pending.
void MainWindowScanHost::RemoveRowsFrom(std::int32_t count) {
    // Rows that the list does not show yet are only counted.
    const std::int32_t shown = form_.ListBox1->Count();
    if (count >= shown) {
        pendingRows_ = std::min(pendingRows_, count - shown);
        return;
    }
    pendingRows_ = 0;
    form_.ListBox1->RemoveRowsFrom(count);
}

void MainWindowScanHost::Repaint() {
    ShowPending();
    form_.Repaint();
}

// The waiting position is applied before the range changes, so it lands in the range it was given
// for.
void MainWindowScanHost::SetProgressMin(std::int32_t value) {
    ShowPending();
    form_.ProgressBar1->SetMin(value);
}

void MainWindowScanHost::SetProgressMax(std::int32_t value) {
    ShowPending();
    form_.ProgressBar1->SetMax(value);
}

void MainWindowScanHost::SetProgressPosition(std::int32_t value) {
    pendingPosition_ = value;
}

// The first call always pumps, as lastPump_ is empty. The time is taken after the pump, so time
// spent in handlers does not shorten the next wait.
void MainWindowScanHost::ProcessMessages() {
    const auto now = std::chrono::steady_clock::now();
    if (lastPump_ && now - *lastPump_ < kPumpInterval) {
        return;
    }
    ShowPending();
    platform::Application().ProcessMessages();
    lastPump_ = std::chrono::steady_clock::now();
}

bool MainWindowScanHost::CloseRequested() {
    return platform::Application().Terminated();
}

void MainWindowScanHost::ShowMessage(const std::string& text, const std::string& caption,
                                     platform::MessageBoxIcon icon) {
    ShowPending();
    platform::Application().MessageBox(text, caption, icon);
}

void MainWindowScanHost::ShowPending() {
    if (pendingRows_ > 0) {
        form_.ListBox1->AddRows(pendingRows_);
        pendingRows_ = 0;
    }
    if (pendingPosition_) {
        form_.ProgressBar1->SetPosition(*pendingPosition_);
        pendingPosition_.reset();
    }
}

}  // namespace ui
