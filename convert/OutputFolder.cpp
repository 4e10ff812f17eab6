#include "convert/OutputFolder.h"

#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"

namespace convert {

namespace {

// As any program's new folder: the umask decides who else may look in.
constexpr unsigned kFolderMode = 0777;

}  // namespace

void PrepareOutputFolder(const std::string& folder) {
    platform::ForceDirectories(folder, kFolderMode);
    if (const int error = platform::DirectoryWriteError(folder); error != 0) {
        throw platform::FolderWriteError(folder, error);
    }
}

}  // namespace convert
