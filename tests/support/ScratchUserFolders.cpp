/*
 * Builds one made-up home for the whole test process on first use and points HOME and the XDG
 * variables at it; ClearPlayerFolders wipes the player's subfolders between tests.
 */
#include "tests/support/ScratchUserFolders.h"

#include <stdlib.h>

#include <filesystem>

#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"

namespace testsupport {

const UserFolders& ScratchUserFolders() {
    // These are function-local statics, so root is created before folders and destroyed after it,
    // which removes the tree when the process exits.
    static const ScratchDirectory root;
    static const UserFolders folders = [] {
        const std::string home = root / "home/";
        const std::string config = home + ".config/";
        std::filesystem::create_directories(config);
        std::filesystem::create_directories(home + "cache");
        WriteFile(config + "user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home + "cache").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + ".config").c_str(), 1);
        return UserFolders{home, home + "cache/", home + "Tunes/", config};
    }();
    return folders;
}

void ClearPlayerFolders(const UserFolders& folders) {
    // remove_all on a missing folder does nothing, so a folder the player has not made yet is no
    // error.
    std::filesystem::remove_all(folders.cache + "kestrin");
    std::filesystem::remove_all(folders.music + "Kestrin");
    std::filesystem::remove_all(folders.config + "kestrin");
}

}  // namespace testsupport
