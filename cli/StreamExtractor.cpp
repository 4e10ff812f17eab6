#include "cli/StreamExtractor.h"

#include "cli/ScanLister.h"
#include "convert/BatchConversion.h"
#include "convert/StreamCopier.h"
#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"
#include "platform/system/ThisProcess.h"

namespace cli {

namespace {

constexpr unsigned kFolderMode = 0777;

}  // namespace

int ExtractStreams(const std::string& path, const std::string& folder, bool overwrite,
                   std::ostream& err, const std::function<bool()>& stop) {
    int status = 0;
    try {
        const std::vector<convert::BatchRow> rows = ScanRows(path);
        platform::ForceDirectories(folder, kFolderMode);
        const std::string target = platform::WithTrailingSlash(folder);
        // One stream at a time, so one temporary name per process will do.
        const std::string part =
            target + ".kestrin-scan-" + std::to_string(platform::ProcessId()) + ".part";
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
                if (!copier.CopyTo(row.start, row.end, part, stop)) {
                    break;
                }
                try {
                    platform::MoveIntoPlace(part, output);
                } catch (const platform::Error&) {
                    platform::DeleteFile(part);
                    throw;
                }
            } catch (const platform::Error& error) {
                err << "kestrin-scan: failed " << row.name << ": " << error.what() << '\n';
                status = 1;
            }
        }
    } catch (const platform::Error& error) {
        err << error.what() << '\n';
        return 1;
    }
    return status;
}

}  // namespace cli
