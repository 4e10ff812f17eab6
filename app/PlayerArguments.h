#pragma once

// The player's command line, read before any window exists:
//
//   const app::PlayerArguments arguments = app::ParsePlayerArguments({"--", "music.big"});
//   if (arguments.exitCode) {
//       std::cout << arguments.text;  // --help, --version (standard error for a wrong line)
//       return *arguments.exitCode;
//   }

#include <optional>
#include <string>
#include <vector>

namespace app {

// What the player's command line asks for: kestrin [--help | --version | [--] FILE].
struct PlayerArguments {
    // The file to scan once the window is up, as a full path (a relative one is taken from the
    // current directory).
    std::optional<std::string> container;
    // Set when the program only prints text and ends without a window: 0 after --help and
    // --version (text for standard output), 2 after a wrong command line (text for standard
    // error).
    std::optional<int> exitCode;
    std::string text;
};

// Reads the arguments that follow the program's name.
PlayerArguments ParsePlayerArguments(const std::vector<std::string>& arguments);

}  // namespace app
