#pragma once

#include <cstdint>
#include <string>

#include "platform/files/MessageBoxIcon.h"

namespace convert {

// What the play and convert commands need from the main window.
class CommandHost {
  public:
    virtual ~CommandHost() = default;

    // The selected row of the stream list, or -1 when none is selected.
    virtual std::int32_t SelectedIndex() = 0;
    // The text of a row of the stream list.
    virtual std::string RowText(std::int32_t index) = 0;
    // A modal message box with an OK button and the icon.
    // Returns when the user has closed it.
    virtual void ShowMessage(const std::string& text, const std::string& caption,
                             platform::MessageBoxIcon icon) = 0;
    // A modal box that reports a failure: text as it stands, the stop icon, and the application
    // title as its caption. Returns when the user has closed it.
    virtual void ShowFailure(const std::string& text) = 0;
    // Shows text in the status bar in place of what it showed, until the next command starts.
    virtual void ShowStatusNotice(const std::string& text) = 0;
    // The busy pointer over the program's windows from BeginBusy to the matching EndBusy, while
    // the windows keep taking input; the calls nest.
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
    // Handles every pending window event, then returns.
    virtual void ProcessMessages() = 0;
    // The sound of the named row has started; the window may show how far it has got until it
    // ends or is stopped (see platform::CurrentSoundPosition). Hosts without a place for it
    // leave this as it is.
    virtual void ShowPlaying(const std::string& row) { static_cast<void>(row); }
};

}  // namespace convert
