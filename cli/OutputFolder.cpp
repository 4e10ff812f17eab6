/*
 * Turns a failure of convert::PrepareOutputFolder into one printable line on err and a false
 * result; a FolderWriteError names the folder and the system's reason, any other platform::Error
 * gives its own text.
 */
#include "cli/OutputFolder.h"

#include "cli/Printable.h"
#include "convert/OutputFolder.h"
#include "platform/files/Errors.h"

namespace cli {

bool PreparedOutputFolder(const std::string& folder, std::ostream& err) {
    try {
        convert::PrepareOutputFolder(folder);
        return true;
    } catch (const platform::FolderWriteError& error) {
        err << "kestrin-scan: cannot write into " << Printable(error.Folder()) << ": "
            << platform::SystemReason(error.SystemError()) << '\n';
    } catch (const platform::Error& error) {
        err << "kestrin-scan: " << Printable(error.what()) << '\n';
    }
    return false;
}

}  // namespace cli
