#pragma once

#include <chrono>
#include <string>

#include "platform/system/Sound.h"

namespace ui {

// A time in whole minutes and seconds, m:ss ("1:23", "61:02"), cut to the second.
std::string MinutesAndSeconds(std::chrono::milliseconds time);

// What the status bar's second panel says while the sound of a row plays:
// "Playing <row>  m:ss / m:ss", how far it has got and how long it is, in whole seconds, and
// " ⟲" after it when the sound repeats its loop (where it has got is then the place in the
// file, which goes back to the loop's start after each pass).
std::string PlayingText(const std::string& row, const platform::SoundPosition& position);

}  // namespace ui
