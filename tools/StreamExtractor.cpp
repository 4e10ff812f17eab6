/*
 * Copies each stream that the scan finds in a container into its own file in a folder. Each stream
 * goes first to a temporary file, which then gets the umask's permissions and is renamed to the
 * row's name. A failed stream is reported and ends in status 1, but the others still go on. A
 * failure before the loop returns 1 at once. stop is checked before each row and is also handed to
 * the copy.
 */
#include "tools/StreamExtractor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "convert/BatchConversion.h"
#include "convert/StreamCopier.h"
#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"
#include "tools/ScanLister.h"

namespace tools {

namespace {

constexpr unsigned kFolderMode = 0777;
constexpr mode_t kFileMode = 0666;

// The slash is appended only when missing, so "out" and "out/" give the same paths.
std::string WithSlash(std::string folder) {
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// The permissions a new file gets from the umask, which can only be read by setting it.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // For example, a umask of 022 gives 0666 & ~022 = 0644.
    return kFileMode & ~mask;
}

}  // namespace

int ExtractStreams(const std::string& path, const std::string& folder, bool overwrite,
                   std::ostream& err, const std::function<bool()>& stop) {
    int status = 0;
    try {
        const std::vector<convert::BatchRow> rows = ScanRows(path);
        platform::ForceDirectories(folder, kFolderMode);
        const std::string target = WithSlash(folder);
        // One stream at a time, so one temporary name per process will do.
        const std::string part = target + ".kestrin-scan-" + std::to_string(::getpid()) + ".part";
        // chmod gives each output the permissions that a file newly created here would have.
        const mode_t mode = NewFileMode();
        convert::StreamCopier copier(path);
        for (const convert::BatchRow& row : rows) {
            if (stop()) {
                break;
            }
            const std::string output = target + row.name;
            if (!overwrite && platform::FileVersionOf(output)) {
                err << "kestrin-scan: skipped " << row.name << ": " << output << " exists\n";
                continue;
            }
            try {
                // A false return ends the run without marking a failure.
                if (!copier.CopyTo(row.start, row.end, part, stop)) {
                    break;
                }
                // Renaming onto an existing name replaces it, and the output appears only once it
                // is complete.
                if (::chmod(part.c_str(), mode) != 0 ||
                    std::rename(part.c_str(), output.c_str()) != 0) {
                    // errno is saved first, as DeleteFile may change it.
                    const int error = errno;
                    platform::DeleteFile(part);
                    throw platform::FileCreateError(output, error);
                }
            } catch (const platform::Error& error) {
                err << "kestrin-scan: failed " << row.name << ": " << error.what() << '\n';
                status = 1;
            }
        }
    } catch (const platform::Error& error) {
        // Reached when the scan, the folder or the copier fails.
        err << error.what() << '\n';
        return 1;
    }
    return status;
}

}  // namespace tools
