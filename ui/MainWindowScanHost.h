#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/ScanHost.h"

namespace ui {

class TForm1;

// What the Open File and Open Folder commands work on: the main window's controls. The scan offers
// to pump at many points, for a dense container millions of times; the window pumps at those points
// only when kPumpInterval has passed since it last did (and at the first), so that a scan costs
// little per stream and the window still answers within a fraction of a second. New rows and
// the progress position reach the controls at those pumps and before the window is repainted
// or a message box comes up, so the user always sees the list as the catalogue holds it.
class MainWindowScanHost : public catalogue::ScanHost {
  public:
    static constexpr std::chrono::milliseconds kPumpInterval{15};

    explicit MainWindowScanHost(TForm1& form);
    // Shows what is still waiting (the last progress position of the command).
    ~MainWindowScanHost() override;
    MainWindowScanHost(const MainWindowScanHost&) = delete;
    MainWindowScanHost& operator=(const MainWindowScanHost&) = delete;

    void SetDialogFilter(const std::string& filter) override;
    bool ExecuteDialog() override;
    std::string DialogFileName() override;

    void SetStatusText(const std::string& text) override;
    void SetStatusHint(const std::string& hint) override;
    void ClearRows() override;
    // The list makes the row's text from its index, by the same rule as the scan.
    void AddRow(const std::string& text) override;
    void RemoveRowsFrom(std::int32_t count) override;
    void Repaint() override;

    void SetProgressMin(std::int32_t value) override;
    void SetProgressMax(std::int32_t value) override;
    void SetProgressPosition(std::int32_t value) override;

    void ProcessMessages() override;
    // The main window was closed: the application ends once control is back in its loop.
    bool CloseRequested() override;
    void ShowMessage(const std::string& text, const std::string& caption,
                     platform::MessageBoxIcon icon) override;

  private:
    // Brings the list and the progress bar up to what the command has given so far.
    void ShowPending();

    TForm1& form_;
    std::int32_t pendingRows_ = 0;
    std::optional<std::int32_t> pendingPosition_;
    std::optional<std::chrono::steady_clock::time_point> lastPump_;
};

}  // namespace ui
