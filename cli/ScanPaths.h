#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files/FolderTree.h"

namespace cli {

// The containers that kestrin-scan's path arguments name, one after another: a file argument
// itself, with rows named after its file name as today; a folder argument each regular file of
// its tree in the tree's order (platform::FolderTree), with rows named after its path below the
// argument ("sub/music.big"), and what the walk passed over told in its place.
//
//   ScanPaths paths(arguments);   // looks at every argument, and walks the folders
//   ScanPaths::Item item;
//   while (paths.Next(item)) {
//       if (item.skipped) { tell(item.path, *item.skipped); } else { scan(item.path); }
//   }
class ScanPaths {
  public:
    struct Item {
        // The file to scan, or what was passed over: the argument joined with the path below it.
        std::string path;
        // What the file's rows begin with.
        std::string rowPrefix;
        // Found in a folder argument: a failure to read it skips it and the run goes on, where
        // a file argument that fails ends the run.
        bool inFolder = false;
        // Why the walk passed it over (a folder's path then ends in '/'); nothing for a file to
        // scan.
        std::optional<std::string> skipped;
    };

    // Looks at every argument before anything is listed: one that names nothing throws
    // platform::FileOpenError as the scan of a missing file does, and a folder that cannot be
    // read platform::FolderOpenError.
    explicit ScanPaths(const std::vector<std::string>& arguments);

    // The next container or passed-over entry; false once every argument is done.
    bool Next(Item& item);

  private:
    struct Argument {
        std::string path;
        std::optional<platform::FolderTree> tree;
    };

    std::vector<Argument> arguments_;
    std::size_t argument_ = 0;
    std::size_t file_ = 0;        // the next file of the argument's tree
    std::size_t passedOver_ = 0;  // the next passed-over entry of the argument's tree
};

// ScanPaths of the arguments, or nothing when an argument names nothing or a folder cannot be
// read, which is told on err ("kestrin-scan: Cannot open file "<path>". <reason>").
std::optional<ScanPaths> LookAtPaths(const std::vector<std::string>& arguments, std::ostream& err);

// The line, without its end, that tells a file or folder that was not scanned: "kestrin-scan:
// skipped <path>: <reason>", printable.
std::string SkippedLine(const std::string& path, const std::string& reason);

// The reason to tell for a file of a folder whose scan failed with error, after it had given
// found streams: the failure (the system's reason for an open), and ", after its first <found>
// streams" when it found any.
std::string FailureAfter(const std::exception& error, std::int64_t found);

}  // namespace cli
