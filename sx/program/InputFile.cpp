#include "sx/program/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sx/program/FileKind.h"

namespace sx {
namespace {

// The stream is read a block at a time, and blocks are a few kilobytes: through a buffer this
// large the file is read in a few hundred system calls rather than one per 4 KiB page.
constexpr std::size_t kReadBufferBytes = 256 * 1024;

}  // namespace

FileSource::FileSource(const std::filesystem::path& path) {
    if (path == kStandardInputName) {
        OpenStandardInput();
    } else {
        OpenNamed(path);
    }
}

void FileSource::OpenNamed(const std::filesystem::path& path) {
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        Refuse(std::strerror(errno));
        return;
    }
    // Only a regular file or a named pipe is opened at all: opening a device may wait for it or
    // act on it, and a directory or a device never holds a stream.
    if (!S_ISREG(named.st_mode) && !S_ISFIFO(named.st_mode)) {
        Refuse(RefusedKindText(named.st_mode));
        return;
    }
    // Without O_NONBLOCK, opening a named pipe would wait for a writer, perhaps forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        Refuse(std::strerror(errno));
        return;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        CloseAndRefuse(fd, std::strerror(errno));
        return;
    }
    // The name may have passed to another file since it was looked at.
    if (!S_ISREG(opened.st_mode) && !S_ISFIFO(opened.st_mode)) {
        CloseAndRefuse(fd, RefusedKindText(opened.st_mode));
        return;
    }
    int pushedBack = EOF;
    if (S_ISFIFO(opened.st_mode)) {
        // A pipe that no program holds open for writing reads as ended at once; one whose writer
        // has written nothing yet says that a read would wait.
        std::uint8_t first = 0;
        const ssize_t got = ::read(fd, &first, 1);
        if (got == 1) {
            pushedBack = first;
        } else if (got == 0 || errno != EAGAIN) {
            CloseAndRefuse(fd, got == 0 ? "it is a named pipe that no program writes to"
                                        : std::strerror(errno));
            return;
        }
    }
    // From here on, reads wait for a writer that is there.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        CloseAndRefuse(fd, std::strerror(errno));
        return;
    }
    Adopt(fd, pushedBack);
}

void FileSource::OpenStandardInput() {
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) != 0) {
        Refuse(std::strerror(errno));
        return;
    }
    // Nobody types a stream at a terminal, and reading one would wait for ever.
    if (S_ISCHR(info.st_mode) && ::isatty(STDIN_FILENO) == 1) {
        Refuse("standard input is a terminal");
        return;
    }
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode) && !S_ISSOCK(info.st_mode)) {
        Refuse("standard input is " + FileKindName(info.st_mode));
        return;
    }
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        Refuse(std::strerror(errno));
        return;
    }
    Adopt(fd, EOF);
}

void FileSource::Adopt(int fd, int pushedBack) {
    file_ = ::fdopen(fd, "rb");
    if (file_ == nullptr) {
        CloseAndRefuse(fd, std::strerror(errno));
        return;
    }
    // Before any read. Should the larger buffer not be had, the stream keeps its own: reading
    // works the same, in more calls.
    std::setvbuf(file_, nullptr, _IOFBF, kReadBufferBytes);
    if (pushedBack != EOF) {
        std::ungetc(pushedBack, file_);
    }
}

void FileSource::Refuse(std::string reason) {
    openError_ = std::move(reason);
}

void FileSource::CloseAndRefuse(int fd, std::string reason) {
    ::close(fd);
    Refuse(std::move(reason));
}

bool FileSource::IsSameFileAs(const std::filesystem::path& other) const {
    struct stat mine {};
    struct stat theirs {};
    return file_ != nullptr && ::fstat(::fileno(file_), &mine) == 0 &&
           ::stat(other.c_str(), &theirs) == 0 && mine.st_dev == theirs.st_dev &&
           mine.st_ino == theirs.st_ino;
}

FileSource::~FileSource() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

std::size_t FileSource::Read(std::uint8_t* dst, std::size_t size) {
    return file_ == nullptr ? 0 : std::fread(dst, 1, size, file_);
}

bool FileSource::Failed() const {
    return file_ == nullptr || std::ferror(file_) != 0;
}

}  // namespace sx
