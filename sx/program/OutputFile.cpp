#include "sx/program/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "sx/program/FileKind.h"

namespace sx {
namespace {

// The WAV file goes out in pieces this large: a few dozen system calls for a minute of audio.
constexpr std::size_t kBufferBytes = 256 * 1024;
// A new file gets the usual mode less the umask, as any program's new file does.
constexpr mode_t kNewFileMode = 0666;
// The permission bits kept from a file that is replaced. Set-user-ID and set-group-ID are not
// carried over: the new file belongs to whoever runs the converter, and a WAV file is no program.
constexpr mode_t kKeptModeBits = 0777;

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// True when path, made absolute with every link resolved, lies in the system's /dev or /proc.
bool InSystemTree(const std::string& path) {
    for (const std::string_view tree : {"/dev", "/proc"}) {
        if (path.starts_with(tree) && (path.size() == tree.size() || path[tree.size()] == '/')) {
            return true;
        }
    }
    return false;
}

bool WriteAllAt(int fd, std::span<const std::uint8_t> bytes, off_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                         offset + static_cast<off_t>(done));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

OutputFile::OutputFile(std::filesystem::path target) : target_(std::move(target)) {
    targetName_ = target_.filename().string();
    if (targetName_.empty() || targetName_ == "." || targetName_ == "..") {
        Fail(EISDIR);  // "out/", "." and ".." name directories
        return;
    }
    const std::filesystem::path directory = target_.has_parent_path() ? target_.parent_path() : ".";
    // Everything below works relative to the directory, which spares the length of its path and
    // gives the signal handler a descriptor to remove the temporary file by.
    directoryFd_ = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd_ < 0) {
        Fail(errno);
        return;
    }
    struct stat existing {};
    if (::fstatat(directoryFd_, targetName_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            OpenForReplacing(kNewFileMode, false);
        } else {
            Fail(errno);
        }
        return;
    }
    switch (existing.st_mode & S_IFMT) {
        case S_IFREG:
            OpenForReplacing(existing.st_mode & kKeptModeBits, true);
            return;
        case S_IFLNK:
            OpenThroughLink();
            return;
        case S_IFIFO:
        case S_IFCHR:
            OpenSpecial(existing.st_mode, false);
            return;
        default:
            Refuse(RefusedKindText(existing.st_mode));
            return;
    }
}

OutputFile::~OutputFile() {
    Discard();
    if (directoryFd_ >= 0) {
        ::close(directoryFd_);
    }
}

void OutputFile::OpenForReplacing(mode_t mode, bool keepMode) {
    temporary_ = std::make_unique<TemporaryFile>(directoryFd_, mode);
    if (!temporary_->IsOpen()) {
        Fail(temporary_->Error());
        temporary_.reset();
        return;
    }
    // The umask may have taken bits away from the mode of the file being replaced. A file system
    // without Unix modes (FAT) refuses the change; its files all have the modes it gives them, so
    // the conversion goes on.
    if (keepMode) {
        ::fchmod(temporary_->Descriptor(), mode);
    }
    way_ = Way::Replace;
    fd_ = temporary_->Descriptor();
}

bool OutputFile::LinkMustStay() const {
    // A link of the system's own (/dev/stdout, /proc/self/fd/1 and the like).
    const std::filesystem::path directory = target_.has_parent_path() ? target_.parent_path() : ".";
    char* resolved = ::realpath(directory.c_str(), nullptr);
    const bool systemLink = resolved != nullptr && InSystemTree(resolved);
    std::free(resolved);
    if (systemLink) {
        return true;
    }
    // A link that names a descriptor (an own link to /proc/self/fd/1 or /dev/stdout): the file
    // behind it is whatever that descriptor is at the moment, where the caller wants the bytes.
    std::array<char, PATH_MAX> text{};
    const ssize_t length =
        ::readlinkat(directoryFd_, targetName_.c_str(), text.data(), text.size() - 1);
    if (length > 0 && InSystemTree(std::string(text.data(), static_cast<std::size_t>(length)))) {
        return true;
    }
    // A link in a directory that we may not change: it can only be written through.
    return ::faccessat(directoryFd_, ".", W_OK | X_OK, AT_EACCESS) != 0;
}

void OutputFile::OpenThroughLink() {
    // A link that leads to a file, or nowhere, is replaced and its target left alone. One that
    // leads to a pipe or a device (/dev/stdout) is written through: replacing it would take a
    // system's link away, as replacing the device itself would. So is one of the system's links,
    // or one into /dev or /proc, that leads to a file (/dev/stdout when standard output is a
    // file), and one in a directory that we may not change: the file they lead to gets the
    // bytes, and the link stays. One that leads to a directory, a socket or a block device is
    // refused, and the user's link stays.
    struct stat target {};
    if (::fstatat(directoryFd_, targetName_.c_str(), &target, 0) != 0) {
        const int error = errno;
        if ((error == ENOENT || error == ELOOP) && !LinkMustStay()) {
            OpenForReplacing(kNewFileMode, false);
        } else {
            Fail(error);
        }
        return;
    }
    switch (target.st_mode & S_IFMT) {
        case S_IFREG:
            if (LinkMustStay()) {
                OpenSpecial(target.st_mode, true);
            } else {
                OpenForReplacing(kNewFileMode, false);
            }
            return;
        case S_IFIFO:
        case S_IFCHR:
            OpenSpecial(target.st_mode, true);
            return;
        default:
            Refuse(RefusedKindText(target.st_mode));
            return;
    }
}

void OutputFile::OpenSpecial(mode_t kind, bool throughLink) {
    // O_NONBLOCK: opening a named pipe that no program reads would otherwise wait for a reader,
    // and a terminal for its line. O_NOFOLLOW unless the name is a link to the pipe or device:
    // the name must still be what was looked at (the kind is checked again once it is open).
    const int follow = throughLink ? 0 : O_NOFOLLOW;
    const int fd = ::openat(directoryFd_, targetName_.c_str(),
                            O_WRONLY | O_NONBLOCK | follow | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO && S_ISFIFO(kind)) {
            Refuse("it is a named pipe that no program reads from");
        } else {
            Fail(errno);
        }
        return;
    }
    deviceFd_ = fd;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        Fail(errno);
        Discard();
        return;
    }
    // A regular file only behind a link that must stay, which was looked at just before.
    const bool regular = throughLink && S_ISREG(kind) && S_ISREG(opened.st_mode);
    if (!S_ISFIFO(opened.st_mode) && !S_ISCHR(opened.st_mode) && !regular) {
        Refuse(RefusedKindText(opened.st_mode));
        Discard();
        return;
    }
    // From here on, writes wait for a reader that is there.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        Fail(errno);
        Discard();
        return;
    }
    // A file is written only once the WAV is complete, so that a failure leaves it as it was.
    if (!regular && ::lseek(fd, 0, SEEK_CUR) >= 0) {
        way_ = Way::InPlace;
        fd_ = fd;
        return;
    }
    truncateDevice_ = regular;
    // Unnamed, so that nothing is left of it however the converter ends.
    staging_ = std::tmpfile();
    if (staging_ == nullptr) {
        Fail(errno);
        Discard();
        return;
    }
    way_ = Way::Staged;
    fd_ = ::fileno(staging_);
}

bool OutputFile::Write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) {
        return false;
    }
    if (buffer_.size() + bytes.size() > kBufferBytes && !Flush()) {
        return false;
    }
    if (bytes.size() >= kBufferBytes) {
        return WriteAll(fd_, bytes.data(), bytes.size()) || Fail(errno);
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return true;
}

bool OutputFile::RewriteStart(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0 || !Flush()) {
        return false;
    }
    return WriteAllAt(fd_, bytes, 0) || Fail(errno);
}

bool OutputFile::Flush() {
    if (!WriteAll(fd_, buffer_.data(), buffer_.size())) {
        return Fail(errno);
    }
    buffer_.clear();
    return true;
}

bool OutputFile::Commit() {
    if (fd_ < 0) {
        return false;
    }
    bool committed = Flush();
    if (committed && way_ == Way::Replace) {
        committed = temporary_->RenameOnto(targetName_) || Fail(temporary_->Error());
    } else if (committed && way_ == Way::Staged) {
        committed = CopyStagedToDevice();
    }
    Discard();
    return committed;
}

bool OutputFile::CopyStagedToDevice() {
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
        return Fail(errno);
    }
    std::array<std::uint8_t, kBufferBytes> chunk{};
    for (;;) {
        const ssize_t got = ::read(fd_, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Fail(errno);
        }
        if (got == 0) {
            // A file written into from its start holds the WAV alone, however long it was.
            const off_t end = truncateDevice_ ? ::lseek(deviceFd_, 0, SEEK_CUR) : 0;
            return !truncateDevice_ || (end >= 0 && ::ftruncate(deviceFd_, end) == 0) ||
                   Fail(errno);
        }
        if (!WriteAll(deviceFd_, chunk.data(), static_cast<std::size_t>(got))) {
            return Fail(errno);
        }
    }
}

void OutputFile::Discard() {
    buffer_.clear();
    temporary_.reset();  // removes the file unless it was renamed onto the output name
    if (staging_ != nullptr) {
        std::fclose(staging_);
        staging_ = nullptr;
    }
    if (deviceFd_ >= 0) {
        ::close(deviceFd_);
        deviceFd_ = -1;
    }
    fd_ = -1;
}

bool OutputFile::Fail(int error) {
    errorText_ = std::strerror(error != 0 ? error : EIO);
    return false;
}

void OutputFile::Refuse(std::string reason) {
    errorText_ = std::move(reason);
}

}  // namespace sx
