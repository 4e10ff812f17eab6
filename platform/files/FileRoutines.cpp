#include "platform/files/FileRoutines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/files/Errors.h"
#include "platform/files/FileFaultSeam.h"

namespace platform {
namespace {

std::string& ProgramDirectoryOverride() {
    static std::string dir;
    return dir;
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

FileKind KindOfMode(unsigned mode) {
    switch (mode & S_IFMT) {
        case S_IFREG:
            return FileKind::Regular;
        case S_IFDIR:
            return FileKind::Directory;
        case S_IFIFO:
            return FileKind::NamedPipe;
        case S_IFCHR:
            return FileKind::CharacterDevice;
        case S_IFBLK:
            return FileKind::BlockDevice;
        case S_IFSOCK:
            return FileKind::Socket;
        default:
            return FileKind::Other;
    }
}

FileKind KindOfFile(const std::string& path, int* error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (error != nullptr) {
            *error = errno;
        }
        return FileKind::Unknown;
    }
    return KindOfMode(info.st_mode);
}

std::optional<FileVersion> FileVersionOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileVersion{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec,
                       info.st_mtim.tv_nsec};
}

bool IsSymbolicLinkTo(const std::string& link, const std::string& target) {
    struct stat entry {};
    struct stat led {};
    struct stat named {};
    // The link's own entry, then what it and target lead to: one file has one device and inode.
    return ::lstat(link.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode) &&
           ::stat(link.c_str(), &led) == 0 && ::stat(target.c_str(), &named) == 0 &&
           led.st_dev == named.st_dev && led.st_ino == named.st_ino;
}

bool DeleteFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

std::string ExtractFileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithTrailingSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::string ExtractFilePath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ApplicationExeName() {
    // The link's target can be of any length; grow the buffer until it fits with room to spare,
    // since readlink truncates silently.
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            throw Error("Cannot find the running program's path. " + SystemReason(errno));
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string ProgramDirectory() {
    const std::string& override = ProgramDirectoryOverride();
    return override.empty() ? ExtractFilePath(ApplicationExeName()) : override;
}

void SetProgramDirectory(const std::string& dir) {
    ProgramDirectoryOverride() = dir;
}

bool DirectoryIsWritable(const std::string& directory) {
    return DirectoryWriteError(directory) == 0;
}

int DirectoryWriteError(const std::string& directory) {
    if (RefusesNewFiles(directory)) {
        return EACCES;
    }
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0) {
        return errno;
    }
    if (!S_ISDIR(info.st_mode)) {
        return ENOTDIR;
    }
    // Creating a file needs write and search permission on the directory; the effective ids
    // decide, as they do for the creation itself. A read-only file system answers EROFS.
    return ::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

void ForceDirectories(const std::string& directory, unsigned mode) {
    // Each folder from the top down; one that exists already (made by another program in the
    // meantime, too) is fine as long as it is a directory.
    std::size_t end = 0;
    while (end != std::string::npos) {
        end = directory.find('/', end + 1);
        const std::string folder = directory.substr(0, end);
        if (folder.empty() || IsDirectory(folder)) {
            continue;
        }
        if (::mkdir(folder.c_str(), static_cast<mode_t>(mode)) == 0) {
            continue;
        }
        const int error = errno;
        if (error == EEXIST && IsDirectory(folder)) {
            continue;
        }
        // A file at the folder's name is in the way: say so rather than "File exists".
        throw FolderCreateError(directory, error == EEXIST ? ENOTDIR : error);
    }
}

std::string MakeUniqueFolder(const std::string& prefix) {
    const std::string pattern = prefix + "XXXXXX";
    std::string folder = pattern;
    if (::mkdtemp(folder.data()) == nullptr) {
        // The system may have filled in the name before it failed; the pattern tells more.
        throw FolderCreateError(pattern, errno);
    }
    return folder + "/";
}

namespace {

// The permission bits the moved file gets: those of the regular file it replaces (set-user-ID and
// the like are not carried over), else those of a new file.
mode_t MovedFileMode(const std::string& target, ExistingTarget existing) {
    constexpr mode_t kKeptModeBits = 0777;
    struct stat replaced {};
    if (existing == ExistingTarget::Replace && ::lstat(target.c_str(), &replaced) == 0 &&
        S_ISREG(replaced.st_mode)) {
        return replaced.st_mode & kKeptModeBits;
    }
    // The umask can only be read by setting it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    constexpr mode_t kNewFileMode = 0666;
    return kNewFileMode & ~mask;
}

// Renames part onto target unless something stands there; false when something does. errno
// tells a failure.
std::optional<bool> RenameWithoutReplacing(const std::string& part, const std::string& target) {
    if (::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return std::nullopt;
    }
    // A file system without that rename (some network ones): a new hard link is refused as
    // well where any file stands.
    if (::link(part.c_str(), target.c_str()) == 0) {
        ::unlink(part.c_str());
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
        return std::nullopt;
    }
    // Nor hard links (FAT): the look just before the rename is all that is left.
    struct stat standing {};
    if (::lstat(target.c_str(), &standing) == 0) {
        return false;
    }
    if (std::rename(part.c_str(), target.c_str()) != 0) {
        return std::nullopt;
    }
    return true;
}

}  // namespace

bool MoveIntoPlace(const std::string& part, const std::string& target, ExistingTarget existing) {
    if (::chmod(part.c_str(), MovedFileMode(target, existing)) != 0) {
        throw FileCreateError(target, errno);
    }
    if (existing == ExistingTarget::Replace) {
        if (std::rename(part.c_str(), target.c_str()) != 0) {
            throw FileCreateError(target, errno);
        }
        return true;
    }
    const std::optional<bool> moved = RenameWithoutReplacing(part, target);
    if (!moved) {
        throw FileCreateError(target, errno);
    }
    return *moved;
}

}  // namespace platform
