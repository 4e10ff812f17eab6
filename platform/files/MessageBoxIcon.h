#pragma once

namespace platform {

// The icon of a message box. Its value is the flag value that the desktop gives that icon (the
// second hex digit; the buttons in the low one are always "OK only"), which is also what the
// commands' hosts record. The commands pass it through their hosts without needing any window
// code.
enum class MessageBoxIcon {
    None = 0,
    Stop = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
};

// The desktop's flag value of icon.
constexpr int FlagValue(MessageBoxIcon icon) {
    return static_cast<int>(icon);
}

// What a message box gives back when it is closed: its one button, OK.
inline constexpr int kIdOk = 1;

}  // namespace platform
