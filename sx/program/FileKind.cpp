/*
 * Turns a stat mode into words for messages: FileKindName names the kind from the S_IFMT bits, and
 * RefusedKindText uses it for every kind but a directory, which gets the system's EISDIR text.
 */
#include "sx/program/FileKind.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace sx {

std::string FileKindName(mode_t mode) {
    // Only the type bits count; the permission bits are masked away.
    switch (mode & S_IFMT) {
        case S_IFREG:
            return "a regular file";
        case S_IFDIR:
            return "a directory";
        case S_IFLNK:
            return "a symbolic link";
        case S_IFIFO:
            return "a named pipe";
        case S_IFCHR:
            return "a character device";
        case S_IFBLK:
            return "a block device";
        case S_IFSOCK:
            return "a socket";
        default:
            return "a file of an unknown kind";
    }
}

std::string RefusedKindText(mode_t mode) {
    if (S_ISDIR(mode)) {
        return std::strerror(EISDIR);
    }
    return "it is " + FileKindName(mode);
}

}  // namespace sx
