/*
 * Runs a test job as the unprivileged user 65534 when the process is root, and runs it directly
 * otherwise. As root it gives the folder tree to that user and forks; the child switches user,
 * runs the job and sends its string back through a pipe, which the parent reads to its end.
 */
#include "tests/support/OtherUser.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace testsupport {
namespace {

constexpr uid_t kNobody = 65534;
// The exit code by which the child reports that it could not switch user, so the parent can tell
// it apart from a job that failed.
constexpr int kCouldNotSwitch = 3;

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return text;
        }
    }
}

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return;
        }
        done += static_cast<std::size_t>(put);
    }
}

}  // namespace

OtherUserRun RunAsOtherUser(const std::string& folder, const std::function<std::string()>& job) {
    if (::geteuid() != 0) {
        return {job(), ""};
    }
    namespace fs = std::filesystem;
    std::error_code error;
    if (::lchown(folder.c_str(), kNobody, kNobody) != 0) {
        return {std::nullopt,
                std::string("cannot give the folder to nobody: ") + std::strerror(errno)};
    }
    // Only opening the walk reports into error; a folder that cannot be opened yields no entries.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, error)) {
        if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) {
            return {std::nullopt, std::string("cannot give ") + entry.path().string() +
                                      " to nobody: " + std::strerror(errno)};
        }
    }
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return {std::nullopt, std::string("no pipe: ") + std::strerror(errno)};
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return {std::nullopt, std::string("cannot fork: ") + std::strerror(errno)};
    }
    if (child == 0) {
        ::close(pipe[0]);
        // Groups and group must change first, because a user that is no longer root may not change
        // them; the euid check catches a switch that reported success but left the child as root.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
            ::geteuid() == 0) {
            ::_exit(kCouldNotSwitch);
        }
        WriteAll(pipe[1], job());
        ::close(pipe[1]);
        ::_exit(0);
    }
    ::close(pipe[1]);
    // The parent reads to end of file before it waits, because a child whose output overfills the
    // pipe would block in its write and never exit.
    std::string output = ReadAll(pipe[0]);
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {std::nullopt, WIFEXITED(status) && WEXITSTATUS(status) == kCouldNotSwitch
                                  ? "the child could not become the user nobody"
                                  : "the job as nobody did not end well"};
    }
    return {std::move(output), ""};
}

}  // namespace testsupport
