#pragma once

#include <exception>
#include <string>
#include <vector>

#include "platform/files/FolderTree.h"

namespace catalogue {

// Something in a folder whose streams a scan did not list, and why.
struct SkippedFile {
    enum class Kind {
        Unreadable,        // a file that could not be looked at, opened or read to its end
        UnreadableFolder,  // a folder that could not be read: nothing below it was looked at
        NotRegular,        // a named pipe, a device or a socket: never opened
    };
    std::string path;  // below the folder, '/' between folders; a folder's ends in '/'
    Kind kind = Kind::Unreadable;
    std::string reason;  // "Permission denied", "it is a named pipe, not a regular file", ...

    bool operator==(const SkippedFile&) const = default;
};

// What a walk of the folder passed over, as told to the user.
SkippedFile SkippedFrom(const platform::FolderTree::PassedOver& entry);

// A file at path below the folder whose scan failed with error: the system's reason where the
// file could not be opened, else the failure's text.
SkippedFile SkippedAfterFailure(std::string path, const std::exception& error);

// How many were skipped and why, in a few words for a status bar: "3 files could not be read",
// "1 folder could not be read", "2 special files were not read (pipes, devices, sockets)",
// joined by ", "; empty when none was.
std::string SkippedSummary(const std::vector<SkippedFile>& skipped);

// One line per skipped entry, "<path>: <reason>", '\n' between them.
std::string SkippedList(const std::vector<SkippedFile>& skipped);

}  // namespace catalogue
