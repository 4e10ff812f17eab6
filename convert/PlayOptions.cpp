/*
 * Keeps the play options as a settings file with one key, whose value is written as on or off;
 * loading starts from the defaults and changes them only for values it recognizes.
 */
#include "convert/PlayOptions.h"

#include "convert/SettingsFile.h"

namespace convert {

namespace {

constexpr const char* kRepeatLoopKey = "repeat-loop";
constexpr const char* kOn = "on";
constexpr const char* kOff = "off";

}  // namespace

std::string PlayOptionsPath() {
    return SettingsPath("play-options");
}

PlayOptions LoadPlayOptions(const std::string& path) {
    PlayOptions options;
    for (const auto& [key, value] : ReadSettings(path)) {
        // Any other value, such as "yes", keeps the default, and a later valid line overrides an
        // earlier one.
        if (key == kRepeatLoopKey && (value == kOn || value == kOff)) {
            options.repeatLoop = value == kOn;
        }
    }
    return options;
}

void SavePlayOptions(const std::string& path, const PlayOptions& options) {
    WriteSettings(path, "Kestrin's play options.",
                  {{kRepeatLoopKey, options.repeatLoop ? kOn : kOff}});
}

}  // namespace convert
