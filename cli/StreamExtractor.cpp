#include "cli/StreamExtractor.h"

#include <optional>

#include "catalogue/RowName.h"
#include "cli/ContainerScan.h"
#include "cli/OutputFolder.h"
#include "cli/Printable.h"
#include "cli/ScanPaths.h"
#include "convert/StreamCopier.h"
#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"
#include "platform/files/FolderTree.h"
#include "platform/files/Leftovers.h"

namespace cli {

namespace {

// The one file that an extraction writes at a time, hidden in the folder and named after the
// process, so that one that a killed extraction left is known as such.
constexpr std::string_view kPartPrefix = ".kestrin-scan-";
constexpr std::string_view kPartSuffix = ".part";
// Subfolders are made as the output folder is.
constexpr unsigned kSubfolderMode = 0777;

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

// Where an extraction writes: the output folder with its '/', the part file in it, and what is
// done with files that exist.
struct ExtractionTarget {
    std::string folder;
    std::string part;
    bool overwrite = false;
};

// Writes each stream of the container that item names to the target as the scan finds it,
// counting them in found; false once stop answered true. Tells on err each stream skipped or
// failed, and sets status to 1 for a failure. Throws platform::Error when the container cannot
// be read.
bool ExtractContainer(const ScanPaths::Item& item, const ExtractionTarget& target,
                      std::ostream& err, const std::function<bool()>& stop, std::int64_t& found,
                      int& status) {
    ContainerScan scan(item.path);
    convert::StreamCopier copier(item.path);
    // Each stream as soon as the scan has found it: nothing is kept per stream, and a stop
    // is looked at between blocks of the scan and pieces of a copy.
    while (!scan.Ended()) {
        if (stop()) {
            return false;
        }
        const std::optional<catalogue::FoundStream> stream = scan.Next();
        if (!stream) {
            continue;
        }
        ++found;
        const std::string name = catalogue::RowName(item.rowPrefix, scan.Taken() - 1);
        const std::string output = target.folder + name;
        const auto skipped = [&] {
            err << "kestrin-scan: skipped " << Printable(name) << ": " << Printable(output)
                << " exists\n";
        };
        try {
            // A row of a folder's file goes under the file's own folders.
            platform::MakeFoldersInside(target.folder, name, kSubfolderMode);
            if (!target.overwrite && platform::FileVersionOf(output)) {
                skipped();
                continue;
            }
            if (!copier.CopyTo(stream->start, stream->end, target.part, stop)) {
                return false;
            }
            // Without --overwrite, a file that appeared at the name meanwhile stays.
            const bool moved =
                platform::MoveIntoPlace(target.part, output,
                                        target.overwrite ? platform::ExistingTarget::Replace
                                                         : platform::ExistingTarget::Keep);
            if (!moved) {
                platform::DeleteFile(target.part);
                skipped();
            }
        } catch (const platform::Error& error) {
            platform::DeleteFile(target.part);
            err << "kestrin-scan: failed " << Printable(name) << ": "
                << Printable(WriteFailure(output, error)) << '\n';
            status = 1;
        }
    }
    return true;
}

}  // namespace

int ExtractStreams(const std::string& path, const std::string& folder, bool overwrite,
                   std::ostream& err, const std::function<bool()>& stop) {
    return ExtractStreams(std::vector<std::string>{path}, folder, overwrite, err, stop);
}

int ExtractStreams(const std::vector<std::string>& paths, const std::string& folder, bool overwrite,
                   std::ostream& err, const std::function<bool()>& stop) {
    int status = 0;
    std::string current;
    std::optional<ScanPaths> containers = LookAtPaths(paths, err);
    if (!containers) {
        return 1;
    }
    try {
        if (!PreparedOutputFolder(folder, err)) {
            return 1;
        }
        ExtractionTarget target;
        target.folder = platform::WithTrailingSlash(folder);
        target.overwrite = overwrite;
        // A part that an extraction killed outright left (its process gone) is of no use; one of
        // this process's name can only be such a leftover too.
        platform::RemoveLeftovers(folder, kPartPrefix);
        target.part = target.folder + platform::LeftoverName(kPartPrefix, kPartSuffix);
        platform::DeleteFile(target.part);
        ScanPaths::Item item;
        while (!stop() && containers->Next(item)) {
            current = item.path;
            if (item.skipped) {
                err << SkippedLine(item.path, *item.skipped) << '\n';
                status = 1;
                continue;
            }
            std::int64_t found = 0;
            try {
                if (!ExtractContainer(item, target, err, stop, found, status)) {
                    break;
                }
            } catch (const platform::Error& error) {
                if (!item.inFolder) {
                    throw;
                }
                err << SkippedLine(item.path, FailureAfter(error, found)) << '\n';
                status = 1;
            }
        }
    } catch (const platform::Error& error) {
        err << ContainerFailureLine(current, error.what()) << '\n';
        return 1;
    }
    return status;
}

}  // namespace cli
