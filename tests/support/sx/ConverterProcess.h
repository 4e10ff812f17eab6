#pragma once

// The built converter run as a child process of a test: the arguments as they are (no shell), a
// working directory, a chosen standard input, its messages caught, and a wait with a generous
// deadline, so that a converter that hangs fails the test instead of holding it up.

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

struct ConverterLaunch {
    std::string program;
    std::vector<std::string> arguments;
    std::string directory;   // the working directory
    int standardInput = -1;  // a descriptor to give as standard input; -1 gives /dev/null
    // Runs the converter without the power to override file permissions, so that a directory
    // without write permission refuses it also when the tests run as root.
    bool withoutPermissionOverride = false;
    // When not 0, the largest file the converter may write; a write past it fails with EFBIG, as
    // on a full disk.
    unsigned long fileSizeLimitBytes = 0;
};

// False when the tests run as root without the power to give up CAP_DAC_OVERRIDE (no
// CAP_SETPCAP, as in some containers): ConverterLaunch::withoutPermissionOverride cannot work.
bool CanRunWithoutPermissionOverride();

class ConverterProcess {
  public:
    // Starts the converter with SIGTERM, SIGHUP, SIGINT and SIGPIPE at their default actions and
    // no signal blocked, whatever the test process has set.
    explicit ConverterProcess(const ConverterLaunch& launch);
    // Kills and reaps a converter that is still running.
    ~ConverterProcess();
    ConverterProcess(const ConverterProcess&) = delete;
    ConverterProcess& operator=(const ConverterProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // True once the process has ended; it is reaped then.
    bool Ended();
    // Waits for the end within a generous deadline; false when the process is still running.
    bool Wait();

    // The exit code, or -1 while running or when a signal ended the process.
    int ExitCode() const;
    // The signal that ended the process, or 0.
    int EndingSignal() const;
    // What the process wrote to standard error and to standard output.
    std::string Errors() const;
    std::string Output() const;

  private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
    int errors_ = -1;
    int output_ = -1;
};

}  // namespace testsupport
