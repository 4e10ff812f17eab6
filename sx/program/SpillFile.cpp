/*
 * Keeps the samples of a long loop body in a temporary file that has no name, or loses its name at
 * once, so it vanishes when the descriptor closes. The constructor tries the given directory first
 * (the working directory when none is given), then $TMPDIR when it is an absolute path, else /tmp,
 * and last a named file in /tmp that is unlinked right away. Append gathers samples in pending_
 * and writes each full batch at offset bytes_. Read first flushes any partial batch, so it sees
 * every sample appended so far. If the open failed, every Append and Read returns false.
 */
#include "sx/program/SpillFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sx {
namespace {

// Samples gathered before each write.
constexpr std::size_t kPendingSamples = 128 * 1024;

// O_TMPFILE makes a file with no name in the directory, reachable only through the descriptor. It
// fails with -1 and errno where the file system does not support it.
int OpenUnnamed(const std::filesystem::path& directory) {
    return ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

}  // namespace

SpillFile::SpillFile(const std::filesystem::path& directory, std::string& errorText)
    : errorText_(errorText) {
    fd_ = OpenUnnamed(directory.empty() ? "." : directory);
    if (fd_ < 0) {
        const char* chosen = std::getenv("TMPDIR");
        // A relative TMPDIR is ignored in favour of /tmp.
        fd_ = OpenUnnamed(chosen != nullptr && chosen[0] == '/' ? chosen : "/tmp");
    }
    if (fd_ < 0) {
        // A file system without unnamed files: a named one, removed at once.
        char name[] = "/tmp/sx-loop-XXXXXX";
        // mkostemp fills in the X's in `name`. Unlinking it right after leaves a file that, like
        // the unnamed one, is gone once fd_ closes.
        fd_ = ::mkostemp(name, O_CLOEXEC);
        if (fd_ >= 0) {
            ::unlink(name);
        }
    }
    if (fd_ < 0) {
        // errno is the reason for the last attempt that failed.
        Fail(errno);
    }
    // Reserving a whole batch means the inserts in Append never reallocate.
    pending_.reserve(kPendingSamples);
}

SpillFile::~SpillFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool SpillFile::Fail(int error) {
    errorText_ = std::strerror(error != 0 ? error : EIO);
    return false;
}

bool SpillFile::Append(const std::int16_t* samples, std::size_t count) {
    if (fd_ < 0) {
        return false;
    }
    while (count > 0) {
        // Fills pending_ only up to the batch size. With 131000 samples pending and 500 given, 72
        // fit (131072 - 131000), that batch is written, and the remaining 428 start the next one.
        const std::size_t take = std::min(count, kPendingSamples - pending_.size());
        pending_.insert(pending_.end(), samples, samples + take);
        samples += take;
        count -= take;
        if (pending_.size() == kPendingSamples && !Flush()) {
            return false;
        }
    }
    return true;
}

bool SpillFile::Flush() {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pending_.data());
    std::size_t size = pending_.size() * sizeof(std::int16_t);
    while (size > 0) {
        // Writing at the explicit offset bytes_ keeps appends separate from the reads, which also
        // give their own offsets, so neither moves a shared file position.
        const ssize_t written = ::pwrite(fd_, bytes, size, static_cast<off_t>(bytes_));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that makes no progress is reported as ENOSPC so the loop cannot spin.
            return Fail(written < 0 ? errno : ENOSPC);
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
        bytes_ += static_cast<std::uint64_t>(written);
    }
    pending_.clear();
    return true;
}

bool SpillFile::Read(std::uint64_t at, std::int16_t* out, std::size_t count) {
    // Pending samples exist only in memory, so they are written first. Otherwise a read of the
    // latest samples would find nothing in the file.
    if (fd_ < 0 || (!pending_.empty() && !Flush())) {
        return false;
    }
    auto* bytes = reinterpret_cast<std::uint8_t*>(out);
    // `at` counts samples, so sample 1000 starts at byte 2000.
    std::uint64_t offset = at * sizeof(std::int16_t);
    std::size_t size = count * sizeof(std::int16_t);
    while (size > 0) {
        const ssize_t got = ::pread(fd_, bytes, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // A read that returns nothing means the range goes past what was written; it is
            // reported as EIO.
            return Fail(got < 0 ? errno : EIO);
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

}  // namespace sx
