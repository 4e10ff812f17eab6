#include "platform/system/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

extern char** environ;

namespace platform {
namespace {

// How long the destructor lets a child that was asked to end clean up before it kills it.
constexpr std::chrono::milliseconds kKillGrace{2000};

// The file actions and attributes of posix_spawn, released whatever happens.
class SpawnSetup {
  public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t* Actions() { return &actions_; }
    posix_spawnattr_t* Attributes() { return &attributes_; }

  private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// Hidden: standard input and output on /dev/null, standard error into errorWriteFd, and every
// other descriptor closed, whether or not it was opened close-on-exec. Returns an errno value,
// 0 on success.
int SetUpDescriptors(posix_spawn_file_actions_t* actions, int errorWriteFd,
                     const std::optional<std::string>& workingDirectory) {
    if (workingDirectory) {
        if (const int failed =
                ::posix_spawn_file_actions_addchdir_np(actions, workingDirectory->c_str());
            failed != 0) {
            return failed;
        }
    }
    if (const int failed =
            ::posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        failed != 0) {
        return failed;
    }
    if (const int failed =
            ::posix_spawn_file_actions_addopen(actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        failed != 0) {
        return failed;
    }
    if (const int failed = ::posix_spawn_file_actions_adddup2(actions, errorWriteFd, STDERR_FILENO);
        failed != 0) {
        return failed;
    }
    return ::posix_spawn_file_actions_addclosefrom_np(actions, STDERR_FILENO + 1);
}

// A session of its own (no controlling terminal, so no signal from the terminal that started
// this program reaches it), and a clean slate of signals: ignored signals and the blocked mask
// would otherwise survive the exec. Returns an errno value, 0 on success.
int SetUpAttributes(posix_spawnattr_t* attributes) {
    sigset_t all;
    ::sigfillset(&all);
    sigset_t none;
    ::sigemptyset(&none);
    if (const int failed = ::posix_spawnattr_setsigdefault(attributes, &all); failed != 0) {
        return failed;
    }
    if (const int failed = ::posix_spawnattr_setsigmask(attributes, &none); failed != 0) {
        return failed;
    }
    return ::posix_spawnattr_setflags(
        attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

void CloseIfOpen(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::optional<std::string>& workingDirectory) {
    std::vector<std::string> argvStrings;
    argvStrings.reserve(arguments.size() + 1);
    argvStrings.push_back(program);
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(argvStrings.size() + 1);
    for (std::string& argument : argvStrings) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    std::array<int, 2> errorPipe{-1, -1};
    if (::pipe2(errorPipe.data(), O_CLOEXEC) != 0) {
        startError_ = errno;
        return;
    }
    SpawnSetup setup;
    pid_t pid = -1;
    int failed = SetUpDescriptors(setup.Actions(), errorPipe[1], workingDirectory);
    if (failed == 0) {
        failed = SetUpAttributes(setup.Attributes());
    }
    if (failed == 0) {
        // posix_spawn reports a failed exec (and a failed file action) as its own result, so
        // a program that cannot be started is known here, not only once the child has exited.
        failed =
            ::posix_spawn(&pid, argv[0], setup.Actions(), setup.Attributes(), argv.data(), environ);
    }
    ::close(errorPipe[1]);
    if (failed != 0) {
        ::close(errorPipe[0]);
        startError_ = failed;
        return;
    }
    pid_ = pid;
    errorFd_ = errorPipe[0];
    ::fcntl(errorFd_, F_SETFL, ::fcntl(errorFd_, F_GETFL) | O_NONBLOCK);
    // The pid cannot name another process before the child is reaped, so this descriptor
    // refers to the child for sure. Without it the waits fall back to slices of time.
    pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
}

ChildProcess::~ChildProcess() {
    if (!Started() || end_) {
        CloseDescriptors();
        return;
    }
    Kill();
    const auto deadline = std::chrono::steady_clock::now() + kKillGrace;
    while (Running() && std::chrono::steady_clock::now() < deadline) {
        WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()));
    }
    if (!end_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        Reap(status);
    }
    CloseDescriptors();
}

bool ChildProcess::Running() {
    if (!Started() || end_) {
        return false;
    }
    DrainErrorOutput();
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(pid_, &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0) {
        return true;
    }
    if (reaped < 0) {
        // Another part of the program reaped it: it has ended, but how is no longer known.
        end_ = ProcessEnd{};
        DrainErrorOutput();
        CloseDescriptors();
        return false;
    }
    Reap(status);
    return false;
}

bool ChildProcess::WaitFor(std::chrono::milliseconds timeout) {
    WaitForAny({this}, timeout);
    return Running();
}

void ChildProcess::WaitForAny(const std::vector<ChildProcess*>& children,
                              std::chrono::milliseconds timeout) {
    std::vector<pollfd> watched;
    watched.reserve(children.size() * 2);
    for (ChildProcess* child : children) {
        if (!child->Running()) {
            return;
        }
        if (child->pidFd_ >= 0) {
            watched.push_back(pollfd{child->pidFd_, POLLIN, 0});
        }
        if (child->errorFd_ >= 0) {
            watched.push_back(pollfd{child->errorFd_, POLLIN, 0});
        }
    }
    if (children.empty()) {
        return;
    }
    // An interrupted wait counts as woken up: the caller looks again.
    ::poll(watched.empty() ? nullptr : watched.data(), watched.size(),
           static_cast<int>(timeout.count()));
}

void ChildProcess::Wait(const std::function<void()>& pump) {
    while (WaitFor(kPumpSlice)) {
        pump();
    }
}

void ChildProcess::Kill() {
    // Until it is reaped, the pid stays the child's, even after it has exited.
    if (Started() && !end_) {
        ::kill(pid_, SIGTERM);
    }
}

void ChildProcess::KillNow() {
    if (Started() && !end_) {
        ::kill(pid_, SIGKILL);
    }
}

void ChildProcess::DrainErrorOutput() {
    std::array<char, 4096> buffer{};
    while (errorFd_ >= 0) {
        const ssize_t got = ::read(errorFd_, buffer.data(), buffer.size());
        if (got > 0) {
            const std::size_t room = kMostErrorBytes - errorText_.size();
            errorText_.append(buffer.data(), std::min(room, static_cast<std::size_t>(got)));
        } else if (got == 0) {
            // Every writer has closed it: the child, and any process it started, have gone.
            CloseIfOpen(errorFd_);
        } else if (errno != EINTR) {
            return;  // EAGAIN: nothing more for now
        }
    }
}

void ChildProcess::Reap(int status) {
    ProcessEnd end;
    if (WIFSIGNALED(status)) {
        end.signalNumber = WTERMSIG(status);
    } else {
        end.exited = true;
        end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    }
    end_ = end;
    // What the child wrote before it ended is in the pipe now; a process that it left behind
    // may still hold the pipe open, and is not waited for.
    DrainErrorOutput();
    CloseDescriptors();
}

void ChildProcess::CloseDescriptors() {
    CloseIfOpen(errorFd_);
    CloseIfOpen(pidFd_);
}

}  // namespace platform
