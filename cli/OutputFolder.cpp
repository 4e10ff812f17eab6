#include "cli/OutputFolder.h"

#include "cli/Printable.h"
#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"

namespace cli {

namespace {

// As any program's new folder: the umask decides who else may look in.
constexpr unsigned kFolderMode = 0777;

}  // namespace

void PrepareOutputFolder(const std::string& folder) {
    platform::ForceDirectories(folder, kFolderMode);
    if (const int error = platform::DirectoryWriteError(folder); error != 0) {
        throw platform::Error("cannot write into " + folder + ": " + platform::SystemReason(error));
    }
}

bool PreparedOutputFolder(const std::string& folder, std::ostream& err) {
    try {
        PrepareOutputFolder(folder);
        return true;
    } catch (const platform::Error& error) {
        err << "kestrin-scan: " << Printable(error.what()) << '\n';
        return false;
    }
}

}  // namespace cli
