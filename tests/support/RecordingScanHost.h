#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/HeadlessScanHost.h"

namespace testsupport {

// The window-less scan host that also writes down every call in order, so that a test can
// check the steps of the Open File command.
class RecordingScanHost : public HeadlessScanHost {
  public:
    using HeadlessScanHost::HeadlessScanHost;

    void SetDialogFilter(const std::string& filter) override;
    bool ExecuteDialog() override;
    std::string DialogFileName() override;
    void SetStatusText(const std::string& text) override;
    void SetStatusHint(const std::string& hint) override;
    void ClearRows() override;
    void AddRow(const std::string& text) override;
    void RemoveRowsFrom(std::int32_t count) override;
    void Repaint() override;
    void SetProgressMin(std::int32_t value) override;
    void SetProgressMax(std::int32_t value) override;
    void SetProgressPosition(std::int32_t value) override;
    void ProcessMessages() override;
    void ShowMessage(const std::string& text, const std::string& caption,
                     platform::MessageBoxIcon icon) override;

    // The recorded calls that start with prefix, in order.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

    // "Filter *.*|*.*", "Dialog", "Row name.dat1.asf", "RemoveRowsFrom 3", "Pos 100000", "Pump",
    // "Message text|caption|the icon's flag value" and so on.
    std::vector<std::string> calls;
};

}  // namespace testsupport
