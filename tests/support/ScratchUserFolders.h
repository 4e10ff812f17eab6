#pragma once

#include <string>

namespace testsupport {

// The user's folders, as a player that may not write beside itself uses them, made up for
// the test process: a home folder of its own, $XDG_CACHE_HOME inside it, and a music folder
// ("Tunes", not the default name, and not made yet) named by a user-dirs.dirs in
// $XDG_CONFIG_HOME. Each path ends in '/'.
struct UserFolders {
    std::string home;
    std::string cache;
    std::string music;
    std::string config;  // $XDG_CONFIG_HOME, where the player keeps its options
};

// Sets HOME, XDG_CACHE_HOME and XDG_CONFIG_HOME on the first call and keeps them for the rest
// of the process: the player reads them once per process. Call it before any command looks
// for the user's folders. The folders are removed when the process ends.
const UserFolders& ScratchUserFolders();

// Removes the player's folders in them (the cache's kestrin/, the music folder's Kestrin/ and the
// configuration's kestrin/) with everything in them, so that a test starts without what another
// one left.
void ClearPlayerFolders(const UserFolders& folders);

}  // namespace testsupport
