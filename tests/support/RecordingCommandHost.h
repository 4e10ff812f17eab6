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

// The entries of a log that the user reads: message boxes, failure boxes and notices.
inline EventLog Said(const EventLog& log) {
    EventLog said;
    for (const std::string& entry : log) {
        if (entry.rfind("message ", 0) == 0 || entry.rfind("failure box: ", 0) == 0 ||
            entry.rfind("notice: ", 0) == 0) {
            said.push_back(entry);
        }
    }
    return said;
}

// The window as the commands see it, logging "message <caption> <icon's flag value>: <text>",
// "failure box: <text>", "notice: <text>", "busy", "not busy" and "pump". Like the real window, it
// reports a failure of a command that runs nested in ProcessMessages and goes on.
class RecordingCommandHost : public convert::CommandHost {
  public:
    explicit RecordingCommandHost(EventLog& log) : log_(log) {}

    std::int32_t SelectedIndex() override { return selected; }
    std::string RowText(std::int32_t index) override { return rows.at(index); }
    void ShowMessage(const std::string& text, const std::string& caption,
                     platform::MessageBoxIcon icon) override {
        log_.push_back("message " + caption + " " + std::to_string(platform::FlagValue(icon)) +
                       ": " + text);
        if (onMessage) {
            onMessage(text);
        }
    }
    void ShowFailure(const std::string& text) override {
        log_.push_back("failure box: " + text);
        if (onMessage) {
            onMessage(text);
        }
    }
    void ShowStatusNotice(const std::string& text) override { log_.push_back("notice: " + text); }
    void BeginBusy() override { log_.push_back("busy"); }
    void EndBusy() override { log_.push_back("not busy"); }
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

    // Kept apart from the log: the rows whose sound started, in order.
    void ShowPlaying(const std::string& row) override { playing.push_back(row); }

    std::int32_t selected = 0;
    std::vector<std::string> playing;
    std::vector<std::string> rows;
    std::function<void()> onPump;
    std::function<void(const std::string& text)> onMessage;

  private:
    EventLog& log_;
};

}  // namespace testsupport
