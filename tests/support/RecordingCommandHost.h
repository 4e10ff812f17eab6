#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "convert/CommandHost.h"
#include "platform/files/Errors.h"

namespace testsupport {

// Everything that the commands did that a user or the converter could notice, in order.
using EventLog = std::vector<std::string>;

// The window as the commands see it. Like the real window, it reports a failure of a command
// that runs nested in ProcessMessages and goes on.
class RecordingCommandHost : public convert::CommandHost {
  public:
    explicit RecordingCommandHost(EventLog& log) : log_(log) {}

    std::int32_t SelectedIndex() override { return selected; }
    std::string RowText(std::int32_t index) override { return rows.at(index); }
    void ShowMessage(const std::string& text, const std::string& caption, int flags) override {
        log_.push_back("message " + caption + " " + std::to_string(flags) + ": " + text);
        if (onMessage) {
            onMessage(text);
        }
    }
    void ProcessMessages() override {
        log_.push_back("pump");
        if (onPump) {
            // A handler may replace itself; keep the one that runs alive meanwhile.
            const auto handler = onPump;
            try {
                handler();
            } catch (const platform::Error& error) {
                log_.push_back(std::string("failure: ") + error.what());
            }
        }
    }

    std::int32_t selected = 0;
    std::vector<std::string> rows;
    std::function<void()> onPump;
    std::function<void(const std::string& text)> onMessage;

  private:
    EventLog& log_;
};

}  // namespace testsupport
