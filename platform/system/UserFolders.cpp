#include "platform/system/UserFolders.h"

#include <glib.h>

#include "platform/files/FileRoutines.h"

namespace platform {
namespace {

std::string AsFolder(const char* path) {
    return WithTrailingSlash(path);
}

}  // namespace

std::string UserCacheFolder() {
    return AsFolder(g_get_user_cache_dir());
}

std::string UserConfigFolder() {
    return AsFolder(g_get_user_config_dir());
}

std::string UserMusicFolder() {
    // Null when user-dirs.dirs names no music folder; a user who turned the folder off has it
    // set to the home folder itself, which is the fallback anyway.
    const char* music = g_get_user_special_dir(G_USER_DIRECTORY_MUSIC);
    return AsFolder(music != nullptr ? music : g_get_home_dir());
}

}  // namespace platform
