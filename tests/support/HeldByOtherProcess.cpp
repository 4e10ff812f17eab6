/*
 * Forks a child that opens the path, and locks it when asked, then reports the result through one
 * pipe and blocks on a second pipe until the parent closes its end. Release closes that end and
 * reaps the child, which drops the child's descriptor and lock. OtherProcessCanLock instead forks
 * a short-lived child whose exit status carries the lock result.
 */
#include "tests/support/HeldByOtherProcess.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

HeldByOtherProcess::HeldByOtherProcess(const std::string& path, int flags, bool lock) {
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) {
        throw std::runtime_error("pipe");
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls in the child of a possibly threaded process.
        ::close(ready[0]);
        ::close(release[1]);
        const int fd = ::open(path.c_str(), flags, 0666);
        // The byte is 1 only when the open succeeded and, if a lock was asked for, the
        // non-blocking lock was taken too.
        const char opened = fd >= 0 && (!lock || ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 1 : 0;
        [[maybe_unused]] ssize_t ignored = ::write(ready[1], &opened, 1);
        char any;
        // This read returns once the parent closes release[1], which then lets the child exit.
        ignored = ::read(release[0], &any, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    // Stored before the result is checked, so Release can end the child even when the constructor
    // throws.
    release_ = release[1];
    char opened = 0;
    // The read fails or returns 0 when the child ended before writing its byte.
    const bool answered = ::read(ready[0], &opened, 1) == 1;
    ::close(ready[0]);
    if (!answered || opened != 1) {
        Release();
        throw std::runtime_error("the other process cannot open or lock " + path);
    }
}

void HeldByOtherProcess::Release() {
    if (release_ >= 0) {
        ::close(release_);
        // Reset so that a second Release, such as the destructor's after an explicit call, does
        // nothing.
        release_ = -1;
        ::waitpid(pid_, nullptr, 0);
    }
}

bool OtherProcessCanLock(const std::string& folder) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
        throw std::runtime_error("cannot start the other process");
    }
    // True only for a normal exit with status 0; a child ended by a signal counts as unable to
    // lock.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testsupport
