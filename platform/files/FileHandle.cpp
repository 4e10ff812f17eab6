#include "platform/files/FileHandle.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/files/Errors.h"
#include "platform/files/FileFaults.h"

namespace platform {

FileHandle OpenForReading(const std::string& path, int extraFlags) {
    if (const int injected = faults::OpenErrorFor(path)) {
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

}  // namespace platform
