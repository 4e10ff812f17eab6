#include "convert/WorkingFolders.h"

#include <cerrno>
#include <string_view>

#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"
#include "platform/system/UserFolders.h"

namespace convert {

namespace {

constexpr unsigned kPrivateFolderMode = 0700;
constexpr unsigned kSharedFolderMode = 0777;

// The layout of an install under a prefix (cmake/KestrinInstall.cmake): the programs side by
// side in <prefix>/lib/kestrin/, and in <prefix>/bin/ a symbolic link to the player there.
constexpr std::string_view kInstalledProgramFolder = "/lib/kestrin/";
constexpr std::string_view kPlayerLink = "/bin/kestrin";
constexpr std::string_view kPlayer = "kestrin";

// True for the program folder of an install. A build folder, or a copy unpacked into a folder
// of its own, has no such link beside it, whatever its name.
bool IsInstalledProgramFolder(const std::string& program) {
    if (!program.ends_with(kInstalledProgramFolder)) {
        return false;
    }
    const std::string prefix = program.substr(0, program.size() - kInstalledProgramFolder.size());
    return platform::IsSymbolicLinkTo(prefix + std::string(kPlayerLink),
                                      program + std::string(kPlayer));
}

}  // namespace

WorkingFolders ChooseWorkingFolders() {
    const std::string program = platform::ProgramDirectory();
    // An installed program folder takes no working files even when it could: the package
    // manager owns it, and whatever a user (root above all) left there would outlive the
    // program's removal.
    if (!IsInstalledProgramFolder(program) && platform::DirectoryIsWritable(program)) {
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
