#include "convert/WorkingFolders.h"

#include <cerrno>

#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"
#include "platform/system/UserFolders.h"

namespace convert {

namespace {

constexpr unsigned kPrivateFolderMode = 0700;
constexpr unsigned kSharedFolderMode = 0777;

}  // namespace

WorkingFolders ChooseWorkingFolders() {
    const std::string program = platform::ProgramDirectory();
    if (platform::DirectoryIsWritable(program)) {
        return {program, program, program};
    }
    return {program, platform::UserCacheFolder() + "kestrin/",
            platform::UserMusicFolder() + "Kestrin/"};
}

void MakeTemporaryFolder(const WorkingFolders& folders) {
    platform::ForceDirectories(folders.temporary, kPrivateFolderMode);
}

void MakeOutputFolder(const WorkingFolders& folders) {
    platform::ForceDirectories(folders.output, kSharedFolderMode);
}

TemporaryFolderClaim::TemporaryFolderClaim(const WorkingFolders& folders,
                                           const std::string& targetPath)
    : lock_(folders.temporary) {
    if (!lock_.Held()) {
        throw platform::FileCreateError(targetPath, EBUSY);
    }
}

}  // namespace convert
