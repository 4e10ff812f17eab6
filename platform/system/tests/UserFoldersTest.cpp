// The user's folders are read once per process, so this program holds one test: a user whose
// user-dirs.dirs names no music folder (the ones that do are met by the command tests).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/system/UserFolders.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"

namespace {

TEST(UserFoldersTest, WithoutAMusicFolderTheHomeFolderStandsInAndEveryFolderEndsInASlash) {
    const testsupport::ScratchDirectory home;
    std::filesystem::create_directories(home / ".config");
    testsupport::WriteFile(home / ".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/In\"\n");
    ::setenv("HOME", testsupport::WithoutTrailingSlash(home.Path()).c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cached").c_str(), 1);

    EXPECT_EQ(platform::UserMusicFolder(), home.Path());
    EXPECT_EQ(platform::UserCacheFolder(), home / "cached/");
    EXPECT_EQ(platform::UserConfigFolder(), home / ".config/");
}

}  // namespace
