#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/ScanHost.h"
#include "platform/files/ProgressModel.h"

namespace testsupport {

// A ScanHost without a window, for the load run, the fuzz targets and the tests.
// The file dialog answers chosenPath, or reports a cancel when confirms is false; the status
// text and its hint, the rows and the messages are kept; the progress range is checked as the
// window's progress indicator checks it. At each of the scan's pumps, where a window would handle
// its events, onPump runs when it is set; closeRequested is what the scan is told of a request to
// end.
class HeadlessScanHost : public catalogue::ScanHost {
  public:
    explicit HeadlessScanHost(std::string path = "", bool confirm = true)
        : chosenPath(std::move(path)), confirms(confirm) {}

    void SetDialogFilter(const std::string&) override {}
    bool ExecuteDialog() override { return confirms; }
    std::string DialogFileName() override { return chosenPath; }

    void SetStatusText(const std::string& text) override {
        status = text;
        statusHint.clear();
    }
    void SetStatusHint(const std::string& hint) override { statusHint = hint; }
    void ClearRows() override { rows.clear(); }
    void AddRow(const std::string& text) override { rows.push_back(text); }
    void RemoveRowsFrom(std::int32_t count) override {
        rows.resize(std::min(rows.size(), static_cast<std::size_t>(count)));
    }
    void Repaint() override {}

    void SetProgressMin(std::int32_t value) override { progress.SetMin(value); }
    void SetProgressMax(std::int32_t value) override { progress.SetMax(value); }
    void SetProgressPosition(std::int32_t value) override { progress.SetPosition(value); }

    void ProcessMessages() override {
        if (onPump) {
            onPump();
        }
    }
    bool CloseRequested() override { return closeRequested; }

    void ShowMessage(const std::string& text, const std::string&,
                     platform::MessageBoxIcon) override {
        messages.push_back(text);
    }

    std::string chosenPath;
    bool confirms;
    std::function<void()> onPump;
    bool closeRequested = false;

    std::string status;
    std::string statusHint;
    std::vector<std::string> rows;
    std::vector<std::string> messages;
    platform::ProgressModel progress;
};

}  // namespace testsupport
