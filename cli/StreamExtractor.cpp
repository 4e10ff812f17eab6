#include "cli/StreamExtractor.h"

#include <optional>

#include "catalogue/RowName.h"
#include "cli/ContainerScan.h"
#include "cli/OutputFolder.h"
#include "cli/Printable.h"
#include "convert/StreamCopier.h"
#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"
#include "platform/files/Leftovers.h"

namespace cli {

namespace {

// The one file that an extraction writes at a time, hidden in the folder and named after the
// process, so that one that a killed extraction left is known as such.
constexpr std::string_view kPartPrefix = ".kestrin-scan-";
constexpr std::string_view kPartSuffix = ".part";

// Why a stream could not be written, naming its file rather than the hidden one it was written
// to first.
std::string WriteFailure(const std::string& output, const platform::Error& error) {
    if (const auto* creating = dynamic_cast<const platform::FileCreateError*>(&error)) {
        return platform::FileCreateError(output, creating->SystemError()).what();
    }
    const auto* writing = dynamic_cast<const platform::StreamWriteError*>(&error);
    if (writing != nullptr && writing->SystemError() != 0) {
        return "Cannot write file \"" + output + "\". " +
               platform::SystemReason(writing->SystemError());
    }
    return error.what();
}

}  // namespace

int ExtractStreams(const std::string& path, const std::string& folder, bool overwrite,
                   std::ostream& err, const std::function<bool()>& stop) {
    int status = 0;
    try {
        ContainerScan scan(path);
        if (!PreparedOutputFolder(folder, err)) {
            return 1;
        }
        // A part that an extraction killed outright left (its process gone) is of no use; one of
        // this process's name can only be such a leftover too.
        platform::RemoveLeftovers(folder, kPartPrefix);
        const std::string target = platform::WithTrailingSlash(folder);
        const std::string part = target + platform::LeftoverName(kPartPrefix, kPartSuffix);
        platform::DeleteFile(part);
        const std::string fileName = platform::ExtractFileName(path);
        convert::StreamCopier copier(path);
        // Each stream as soon as the scan has found it: nothing is kept per stream, and a stop
        // is looked at between blocks of the scan and pieces of a copy.
        while (!stop() && !scan.Ended()) {
            const std::optional<catalogue::FoundStream> stream = scan.Next();
            if (!stream) {
                continue;
            }
            const std::string name = catalogue::RowName(fileName, scan.Taken() - 1);
            const std::string output = target + name;
            const auto skipped = [&] {
                err << "kestrin-scan: skipped " << Printable(name) << ": " << Printable(output)
                    << " exists\n";
            };
            if (!overwrite && platform::FileVersionOf(output)) {
                skipped();
                continue;
            }
            try {
                if (!copier.CopyTo(stream->start, stream->end, part, stop)) {
                    break;
                }
                // Without --overwrite, a file that appeared at the name meanwhile stays.
                const bool moved = platform::MoveIntoPlace(
                    part, output,
                    overwrite ? platform::ExistingTarget::Replace : platform::ExistingTarget::Keep);
                if (!moved) {
                    platform::DeleteFile(part);
                    skipped();
                }
            } catch (const platform::Error& error) {
                platform::DeleteFile(part);
                err << "kestrin-scan: failed " << Printable(name) << ": "
                    << Printable(WriteFailure(output, error)) << '\n';
                status = 1;
            }
        }
    } catch (const platform::Error& error) {
        err << ContainerFailureLine(path, error.what()) << '\n';
        return 1;
    }
    return status;
}

}  // namespace cli
