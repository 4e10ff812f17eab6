/*
 * Each override appends a short tag with its arguments to calls and then forwards to
 * HeadlessScanHost, so the window-less behaviour is unchanged while the test gets every step in
 * order.
 */
#include "tests/support/RecordingScanHost.h"

namespace testsupport {

void RecordingScanHost::SetDialogFilter(const std::string& filter) {
    // The call is recorded before forwarding, so its entry comes before anything the base call
    // triggers and before any exception it throws.
    calls.push_back("Filter " + filter);
    HeadlessScanHost::SetDialogFilter(filter);
}

bool RecordingScanHost::ExecuteDialog() {
    calls.push_back("Dialog");
    return HeadlessScanHost::ExecuteDialog();
}

std::string RecordingScanHost::DialogFileName() {
    calls.push_back("FileName");
    return HeadlessScanHost::DialogFileName();
}

void RecordingScanHost::SetStatusText(const std::string& text) {
    calls.push_back("Status " + text);
    HeadlessScanHost::SetStatusText(text);
}

void RecordingScanHost::SetStatusHint(const std::string& hint) {
    calls.push_back("Hint " + hint);
    HeadlessScanHost::SetStatusHint(hint);
}

void RecordingScanHost::ClearRows() {
    calls.push_back("ClearRows");
    HeadlessScanHost::ClearRows();
}

void RecordingScanHost::AddRow(const std::string& text) {
    calls.push_back("Row " + text);
    HeadlessScanHost::AddRow(text);
}

void RecordingScanHost::RemoveRowsFrom(std::int32_t count) {
    calls.push_back("RemoveRowsFrom " + std::to_string(count));
    HeadlessScanHost::RemoveRowsFrom(count);
}

void RecordingScanHost::Repaint() {
    calls.push_back("Repaint");
    HeadlessScanHost::Repaint();
}

void RecordingScanHost::SetProgressMin(std::int32_t value) {
    calls.push_back("Min " + std::to_string(value));
    HeadlessScanHost::SetProgressMin(value);
}

void RecordingScanHost::SetProgressMax(std::int32_t value) {
    calls.push_back("Max " + std::to_string(value));
    HeadlessScanHost::SetProgressMax(value);
}

void RecordingScanHost::SetProgressPosition(std::int32_t value) {
    calls.push_back("Pos " + std::to_string(value));
    HeadlessScanHost::SetProgressPosition(value);
}

// Every pump is logged, so a test can see where in the sequence the command let other work run.
void RecordingScanHost::ProcessMessages() {
    calls.push_back("Pump");
    HeadlessScanHost::ProcessMessages();
}

void RecordingScanHost::ShowMessage(const std::string& text, const std::string& caption,
                                    platform::MessageBoxIcon icon) {
    // The entry holds the text, the caption and the icon's FlagValue joined by '|' in that order,
    // so a test compares the whole entry instead of splitting it.
    calls.push_back("Message " + text + "|" + caption + "|" +
                    std::to_string(platform::FlagValue(icon)));
    HeadlessScanHost::ShowMessage(text, caption, icon);
}

std::vector<std::string> RecordingScanHost::CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> picked;
    for (const std::string& call : calls) {
        // rfind from position 0 only tests for the prefix at the start: "Row" picks "Row a.asf"
        // but not "RemoveRowsFrom 3", and an empty prefix picks every call.
        if (call.rfind(prefix, 0) == 0) {
            picked.push_back(call);
        }
    }
    return picked;
}

}  // namespace testsupport
