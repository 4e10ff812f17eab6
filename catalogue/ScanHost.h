#pragma once

#include <cstdint>
#include <string>

#include "platform/files/MessageBoxIcon.h"

namespace catalogue {

// What the Open File and Open Folder commands need from their window. The main window implements it
// over its controls; the lister implements it without any window.
class ScanHost {
  public:
    virtual ~ScanHost() = default;

    // The file dialog: set its filter ("description|pattern"), run it modally (true when the
    // user confirmed a file), and the full path of the chosen file.
    virtual void SetDialogFilter(const std::string& filter) = 0;
    virtual bool ExecuteDialog() = 0;
    virtual std::string DialogFileName() = 0;

    virtual void SetStatusText(const std::string& text) = 0;
    // What shows when the pointer rests on the status text, until the next SetStatusText; empty
    // for nothing.
    virtual void SetStatusHint(const std::string& hint) = 0;
    virtual void ClearRows() = 0;
    virtual void AddRow(const std::string& text) = 0;
    // Keeps the first count rows and removes those after them.
    virtual void RemoveRowsFrom(std::int32_t count) = 0;
    virtual void Repaint() = 0;

    // The progress indicator. SetProgressMin and SetProgressMax throw
    // platform::PropertyOutOfRangeError when the minimum would lie above the maximum.
    virtual void SetProgressMin(std::int32_t value) = 0;
    virtual void SetProgressMax(std::int32_t value) = 0;
    virtual void SetProgressPosition(std::int32_t value) = 0;

    // Handles every pending window event, then returns.
    virtual void ProcessMessages() = 0;
    // True once the user has asked the program to end (at one of the pumps), which the scan of a
    // folder answers by ending there.
    virtual bool CloseRequested() = 0;

    // A modal message box with an OK button and the icon.
    // Returns when the user has closed it.
    virtual void ShowMessage(const std::string& text, const std::string& caption,
                             platform::MessageBoxIcon icon) = 0;
};

}  // namespace catalogue
