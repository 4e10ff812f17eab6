#pragma once

#include <string>

namespace platform {

// The user's folders as the desktop names them (the XDG base and user directories), each with
// a trailing '/'. Read through GLib, which reads the environment and user-dirs.dirs once per
// process and keeps the answers: a change after the first call is not seen.

// $XDG_CACHE_HOME, else the home folder's ".cache".
std::string UserCacheFolder();

// $XDG_CONFIG_HOME, else the home folder's ".config": where the user's settings are kept.
std::string UserConfigFolder();

// The music folder of user-dirs.dirs (XDG_MUSIC_DIR), else the home folder.
std::string UserMusicFolder();

}  // namespace platform
