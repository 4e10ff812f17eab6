#include "sx/program/TemporaryFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <vector>

#include "sx/program/SignalCleanup.h"

namespace sx {
namespace {

constexpr std::string_view kNamePrefix = ".sx-";
constexpr std::string_view kNameSuffix = ".tmp";
constexpr std::size_t kNameDigits = 16;
constexpr std::string_view kHexDigits = "0123456789abcdef";
static_assert(kNamePrefix.size() + kNameDigits + kNameSuffix.size() <= kMaxCleanupNameBytes,
              "the signal handler must be able to hold the whole name");

// Attempts at a free name before giving up; a clash of 64 random bits does not happen by chance.
constexpr int kNameAttempts = 100;

std::string RandomName(std::random_device& random) {
    std::string name(kNamePrefix);
    std::uint64_t bits = (std::uint64_t{random()} << 32) | random();
    for (std::size_t i = 0; i < kNameDigits; ++i, bits >>= 4) {
        name += kHexDigits[bits & 0xF];
    }
    name += kNameSuffix;
    return name;
}

// True while `name` in the directory is the file open as `fd`.
bool StillNamed(int directoryFd, const std::string& name, int fd) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 &&
           ::fstatat(directoryFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Takes the lock on a file just created. A converter removing stale files may have opened it in
// the moment between its creation and the lock; it then holds the lock or has removed the name
// already, and the file is given up for another.
bool LockAsOwn(int directoryFd, const std::string& name, int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // On a file system without locks nobody else can lock the file either, so nobody removes
        // it as stale; it can be used unlocked.
        return errno != EWOULDBLOCK;
    }
    return StillNamed(directoryFd, name, fd);
}

void RemoveIfStale(int directoryFd, const std::string& name) {
    const int fd = ::openat(directoryFd, name.c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return;  // a file this user cannot open is left to its owner
    }
    struct stat info {};
    // Only a regular file that nobody holds locked is stale: a running converter holds its own.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        StillNamed(directoryFd, name, fd)) {
        ::unlinkat(directoryFd, name.c_str(), 0);  // one that will not go is tried again next time
    }
    ::close(fd);
}

}  // namespace

bool IsTemporaryName(std::string_view name) {
    if (name.size() != kNamePrefix.size() + kNameDigits + kNameSuffix.size() ||
        !name.starts_with(kNamePrefix) || !name.ends_with(kNameSuffix)) {
        return false;
    }
    const std::string_view digits = name.substr(kNamePrefix.size(), kNameDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return kHexDigits.find(c) != std::string_view::npos; });
}

void RemoveStaleTemporaryFiles(int directoryFd) {
    const int listFd = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) {
        return;  // a directory that cannot be listed keeps its stale files
    }
    DIR* directory = ::fdopendir(listFd);
    if (directory == nullptr) {
        ::close(listFd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory)) {
        if (IsTemporaryName(entry->d_name)) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(directory);
    for (const std::string& name : names) {
        RemoveIfStale(directoryFd, name);
    }
}

TemporaryFile::TemporaryFile(int directoryFd, mode_t mode) : directoryFd_(directoryFd) {
    RemoveStaleTemporaryFiles(directoryFd);
    std::random_device random;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = RandomName(random);
        const CleanupSignalsBlocked blocked;
        const int fd = ::openat(directoryFd, name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            error_ = errno;
            if (error_ == EEXIST) {
                continue;
            }
            return;
        }
        if (!LockAsOwn(directoryFd, name, fd)) {
            ::close(fd);
            error_ = EEXIST;
            continue;
        }
        fd_ = fd;
        name_ = name;
        RegisterForCleanup(directoryFd, name_);
        return;
    }
}

TemporaryFile::~TemporaryFile() {
    Remove();
}

bool TemporaryFile::RenameOnto(const std::string& target) {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    // Some file systems (NFS) report failed writes only when a descriptor is closed. Closing a
    // duplicate asks for that report while the lock, which belongs to the open file, stays held.
    const int duplicate = ::dup(fd_);
    if (duplicate < 0 || ::close(duplicate) != 0) {
        error_ = errno;
        return false;
    }
    const CleanupSignalsBlocked blocked;
    if (::renameat(directoryFd_, name_.c_str(), directoryFd_, target.c_str()) != 0) {
        error_ = errno;
        return false;
    }
    UnregisterForCleanup();
    name_.clear();
    ::close(fd_);  // everything is written and reported above; this only releases the lock
    fd_ = -1;
    return true;
}

void TemporaryFile::Remove() {
    if (fd_ < 0) {
        return;
    }
    {
        const CleanupSignalsBlocked blocked;
        // Nothing more can be done about a file that will not go; a later converter tries again.
        ::unlinkat(directoryFd_, name_.c_str(), 0);
        UnregisterForCleanup();
    }
    name_.clear();
    ::close(fd_);
    fd_ = -1;
}

}  // namespace sx
