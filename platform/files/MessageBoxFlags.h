#pragma once

namespace platform {

// The flag values of a message box and the button it gives back, as the desktop defines them:
// the buttons in the low hex digit (this program only ever shows "OK") and the icon in the
// next. The commands pass them through their hosts without needing any window code.
inline constexpr int kMbOk = 0;
inline constexpr int kMbIconStop = 16;
inline constexpr int kMbIconQuestion = 32;
inline constexpr int kMbIconExclamation = 48;
inline constexpr int kMbIconInformation = 64;
inline constexpr int kIdOk = 1;

}  // namespace platform
