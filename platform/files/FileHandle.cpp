#include "platform/files/FileHandle.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/files/Errors.h"
#include "platform/files/FileFaultSeam.h"

namespace platform {

FileHandle OpenForReading(const std::string& path, int extraFlags) {
    if (const int injected = OpenErrorFor(path)) {
        throw FileOpenError(path, injected);
    }
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | extraFlags));
    if (file.Get() < 0) {
        throw FileOpenError(path, errno);
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        throw FileOpenError(path, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        throw FileOpenError(path, EISDIR);
    }
    return file;
}

FileHandle OpenFolder(const std::string& path) {
    return FileHandle(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

FileHandle CreateNewFile(const std::string& path, unsigned mode) {
    // A folder that the fault seam says takes no new files refuses this one, as the system
    // refuses a user without write permission there. The folder may be spelled with or without
    // its closing slash.
    if (const std::size_t slash = path.find_last_of('/');
        slash != std::string::npos &&
        (RefusesNewFiles(path.substr(0, slash)) || RefusesNewFiles(path.substr(0, slash + 1)))) {
        throw FileCreateError(path, EACCES);
    }
    FileHandle file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode)));
    if (file.Get() < 0) {
        throw FileCreateError(path, errno);
    }
    return file;
}

std::size_t ReadAt(const FileHandle& file, std::uint8_t* buffer, std::size_t length,
                   std::int64_t offset) {
    for (;;) {
        const ssize_t got = ::pread(file.Get(), buffer, length, static_cast<off_t>(offset));
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            throw StreamReadError();
        }
    }
}

void WriteAll(const FileHandle& file, const std::uint8_t* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(file.Get(), bytes, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that takes nothing without an error has met the end of the room.
            throw StreamWriteError(written < 0 ? errno : ENOSPC);
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

}  // namespace platform
