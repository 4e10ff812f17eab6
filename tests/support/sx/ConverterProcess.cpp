/*
 * Runs a program as a child with fork and execv, catching its standard error and standard output
 * in two anonymous memory files created before the fork, so the child inherits them. The
 * constructor forks, and the child sets signals, descriptors, working directory, capability and
 * file-size limit before exec. The child exits with 126 when a setup step fails and with 127 when
 * exec fails. The parent learns of the end through Ended, which reaps once with a non-blocking
 * waitpid and keeps the status that ExitCode and EndingSignal decode; the destructor kills and
 * reaps a child still running.
 */
#include "tests/support/sx/ConverterProcess.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tests/support/WaitUntil.h"

namespace testsupport {
namespace {

// Bound for Wait: a converter still running after a minute counts as hung.
constexpr auto kEndDeadline = std::chrono::seconds(60);

std::string ReadAll(int fd) {
    std::string text;
    std::array<char, 4096> chunk{};
    // Reads with pread from offset 0, not read: the child's copies share the file offset, which
    // its writes left at the end, so read would return nothing.
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), at);
        if (got <= 0) {
            return text;
        }
        text.append(chunk.data(), static_cast<std::size_t>(got));
        at += got;
    }
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void BecomeConverter(const ConverterLaunch& launch, char* const* argv, int errors,
                                  int output) {
    // An ignored signal stays ignored across exec and the mask is inherited, so both are reset
    // here.
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGPIPE}) {
        ::signal(signal, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // A failed open of /dev/null gives -1, which ends the child with 126 just below.
    const int input =
        launch.standardInput >= 0 ? launch.standardInput : ::open("/dev/null", O_RDONLY);
    // The copies that dup2 puts on 0, 1 and 2 lack the close-on-exec flag, so they outlive exec
    // while the memory files' own descriptors close.
    if (input < 0 || ::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 ||
        ::dup2(errors, STDERR_FILENO) < 0 || ::chdir(launch.directory.c_str()) != 0) {
        ::_exit(126);
    }
    // Root keeps what its bounding set allows across exec; without CAP_DAC_OVERRIDE there the
    // converter meets file permissions as any user does.
    if (launch.withoutPermissionOverride && ::geteuid() == 0 &&
        ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0) {
        static const char kText[] = "cannot drop CAP_DAC_OVERRIDE\n";
        [[maybe_unused]] const ssize_t ignored = ::write(errors, kText, sizeof kText - 1);
        ::_exit(126);
    }
    // 0 means no limit, and RLIMIT_FSIZE is then left as inherited.
    if (launch.fileSizeLimitBytes != 0) {
        // Ignored, SIGXFSZ leaves the write to fail with EFBIG instead of ending the process.
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit alike, so the converter cannot raise it again.
        const rlimit limit{launch.fileSizeLimitBytes, launch.fileSizeLimitBytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(126);
        }
    }
    ::execv(launch.program.c_str(), argv);
    ::_exit(127);
}

// Whether this process's effective capabilities, from /proc/self/status, hold `capability`.
bool HasEffectiveCapability(int capability) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("CapEff:", 0) == 0) {
            // stoull skips the blank after the label and reads the mask in base 16; bit n stands
            // for capability n.
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return ((mask >> capability) & 1) != 0;
        }
    }
    // A status file without a CapEff line counts as lacking the capability.
    return false;
}

}  // namespace

bool CanRunWithoutPermissionOverride() {
    // Anyone but root meets file permissions anyway; root can give up the override only with
    // CAP_SETPCAP.
    return ::geteuid() != 0 || HasEffectiveCapability(CAP_SETPCAP);
}

// The argument strings are built before fork, so the child, held to async-signal-safe calls, only
// passes ready pointers to execv.
ConverterProcess::ConverterProcess(const ConverterLaunch& launch) {
    errors_ = ::memfd_create("converter-stderr", MFD_CLOEXEC);
    output_ = ::memfd_create("converter-stdout", MFD_CLOEXEC);
    if (errors_ < 0 || output_ < 0) {
        throw std::runtime_error("memfd_create failed");
    }
    std::vector<std::string> words{launch.program};
    words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    // BecomeConverter never returns, so the constructor returns only in the parent.
    if (pid_ == 0) {
        BecomeConverter(launch, argv.data(), errors_, output_);
    }
}

ConverterProcess::~ConverterProcess() {
    if (pid_ > 0 && !Ended()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
    }
    ::close(errors_);
    ::close(output_);
}

bool ConverterProcess::Ended() {
    // Once ended_ is set, waitpid is not called again, so status_ stays that of the one reap.
    if (!ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) {
        ended_ = true;
    }
    return ended_;
}

bool ConverterProcess::Wait() {
    return WaitUntil([this] { return Ended(); }, kEndDeadline);
}

int ConverterProcess::ExitCode() const {
    // Reads only what Ended or Wait stored, so it gives -1 until one of them has seen the end.
    return ended_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int ConverterProcess::EndingSignal() const {
    return ended_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
}

std::string ConverterProcess::Errors() const {
    // Each call reads the whole file again from the start, so it also works while the process runs
    // and returns what was written so far.
    return ReadAll(errors_);
}

std::string ConverterProcess::Output() const {
    return ReadAll(output_);
}

}  // namespace testsupport
