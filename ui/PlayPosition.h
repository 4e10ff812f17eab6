#pragma once

#include <string>

#include "platform/system/Sound.h"

namespace ui {

// What the status bar's second panel says while the sound of a row plays:
// "Playing <row>  m:ss / m:ss", how far it has got and how long it is, in whole seconds.
std::string PlayingText(const std::string& row, const platform::SoundPosition& position);

}  // namespace ui
