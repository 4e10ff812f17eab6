#pragma once

// How the player plays: whether Play repeats a stream's loop. Kept between runs in the user's
// configuration folder, beside the export options.
//
//     PlayOptions options = LoadPlayOptions(PlayOptionsPath());  // defaults if missing
//     options.repeatLoop = true;
//     SavePlayOptions(PlayOptionsPath(), options);

#include <string>

namespace convert {

struct PlayOptions {
    // Play plays a stream with a loop as a game does: the part before the loop once, then the
    // loop over and over until stopped.
    bool repeatLoop = false;

    bool operator==(const PlayOptions&) const = default;
};

// The file that keeps the options: kestrin/play-options in the user's configuration folder.
std::string PlayOptionsPath();

// The options kept at path; what is missing or unreadable there takes its default (see
// ReadSettings).
PlayOptions LoadPlayOptions(const std::string& path);

// Keeps the options at path. Throws the platform's errors, as WriteSettings does.
void SavePlayOptions(const std::string& path, const PlayOptions& options);

}  // namespace convert
