/*
 * Turns the words after the program's name into a PlayerArguments that holds either the container
 * as an absolute path, or an exit code with the text to print. Exit builds the text-and-code
 * result, and Wrong adds the help hint with code 2. ParsePlayerArguments reads the words in order
 * and returns at the first word that ends the run.
 */
#include "app/PlayerArguments.h"

#include <filesystem>

namespace app {
namespace {

constexpr const char* kUsage =
    "Usage: kestrin [FILE]\n"
    "Finds the audio streams inside FILE (any file, such as a game's container), lists them,\n"
    "and plays a stream or converts streams into WAV files, one or many into a folder.\n"
    "FILE may be a folder: the streams of every file in it and in its subfolders are listed,\n"
    "each row named after the file's path below the folder.\n"
    "Without FILE, choose one with Open File (or a folder with Open Folder... in the list's\n"
    "menu), or drop one onto the window.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

PlayerArguments Exit(int code, std::string text) {
    PlayerArguments result;
    result.exitCode = code;
    result.text = std::move(text);
    return result;
}

PlayerArguments Wrong(const std::string& problem) {
    return Exit(2, "kestrin: " + problem + "\nTry 'kestrin --help' for more information.\n");
}

}  // namespace

// The first --help, --version or wrong word returns at once, so "/x.big --help" gives the usage
// text and drops the file. After "--" every word, even "--help", is taken as FILE.
PlayerArguments ParsePlayerArguments(const std::vector<std::string>& arguments) {
    PlayerArguments result;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument == "--help") {
            return Exit(0, kUsage);
        } else if (!optionsEnded && argument == "--version") {
            return Exit(0, "kestrin " KESTRIN_VERSION "\n");
        } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
            return Wrong("unknown option '" + argument + "'");
        } else if (result.container) {
            return Wrong("one FILE at a time, not '" + argument + "' as well");
        } else if (argument.empty()) {
            return Wrong("FILE is empty");
        } else {
            // A relative name is joined to the current directory: "sub/music.big", read in
            // /home/u, becomes "/home/u/sub/music.big".
            result.container = std::filesystem::absolute(argument).string();
        }
    }
    return result;
}

}  // namespace app
