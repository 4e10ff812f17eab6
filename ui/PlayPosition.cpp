/*
 * Turns play times into m:ss text, dropping any fraction of a second, and joins two of them after
 * a row name for the status bar.
 */
#include "ui/PlayPosition.h"

#include <cstdio>

namespace ui {

std::string MinutesAndSeconds(std::chrono::milliseconds time) {
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(time).count();
    char text[32];
    // E.g. 90500 ms gives "1:30".
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

std::string PlayingText(const std::string& row, const platform::SoundPosition& position) {
    return "Playing " + row + "  " + MinutesAndSeconds(position.played) + " / " +
           MinutesAndSeconds(position.length) + (position.looping ? " ⟲" : "");
}

}  // namespace ui
