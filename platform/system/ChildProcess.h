#pragma once

// Programs started hidden beside this one (the converter), watched without blocking the window:
//
//   platform::ChildProcess converter(sxPath, {"-wave", input, "-=" + output}, std::nullopt);
//   if (!converter.Started()) return Report(std::strerror(converter.StartError()));
//   converter.Wait([&] { host.ProcessMessages(); });  // the window goes on meanwhile
//   if (!converter.End() || !converter.End()->Succeeded()) return Report(converter.ErrorText());

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// How a child process ended: by itself with an exit code, or by a signal. Neither (exited false,
// signalNumber 0) when another part of the program reaped the child before this one could.
struct ProcessEnd {
    bool exited = false;  // true: exitCode is set; false: signalNumber is
    int exitCode = 0;
    int signalNumber = 0;

    // Exited by itself with 0, a program's word for success.
    bool Succeeded() const { return exited && exitCode == 0; }
};

// A program run hidden as a child of this process, with what it writes to standard error
// kept. Nothing here blocks for longer than the caller asks: the owner polls the child, or
// waits for it in short slices while it does other work such as handling window events, so
// that several children can run side by side. The child is always reaped, so it never lingers
// as a zombie, and it never outlives this object (see the destructor).
class ChildProcess {
  public:
    // Starts program with arguments (those after the program's own name) and returns at once.
    // The program runs in a session of its own, with standard input and output on /dev/null,
    // standard error into this object, default signal handling, and no other descriptor of
    // this process. A program named without a '/' is looked up in the working directory only,
    // never on PATH; without a working directory the child inherits the current one.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::optional<std::string>& workingDirectory);
    // Ends a child that still runs, as Kill does; one that has not gone after a grace period
    // is killed outright (SIGKILL). Then reaps it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False when the program could not be started; StartError then tells why, as an errno
    // value (ENOENT for no such program or working directory, EACCES for a file that cannot
    // be executed or a directory, ENOEXEC for a file that is no program).
    bool Started() const { return pid_ > 0; }
    int StartError() const { return startError_; }

    // Collects what the child has written to standard error and notices its end, without
    // waiting. True while it runs.
    bool Running();

    // Waits until the child ends or writes to standard error, or until timeout has passed,
    // whichever comes first. True while it runs.
    bool WaitFor(std::chrono::milliseconds timeout);

    // Waits until the child has ended, calling pump after every slice of at most kPumpSlice
    // (not at all when it has ended already).
    static constexpr std::chrono::milliseconds kPumpSlice{20};
    void Wait(const std::function<void()>& pump);

    // Waits until one of children ends or writes to standard error, or until timeout has
    // passed, whichever comes first: the wait of an owner that runs several side by side.
    // Returns at once when one of them has ended already, or when there are none.
    static void WaitForAny(const std::vector<ChildProcess*>& children,
                           std::chrono::milliseconds timeout);

    // Asks the child to end (SIGTERM, which lets it clean up); Running tells when it has.
    void Kill();

    // Ends the child outright (SIGKILL), for one that has not gone after Kill. It cannot clean
    // up.
    void KillNow();

    // How the child ended; nothing while it runs or when it never started.
    const std::optional<ProcessEnd>& End() const { return end_; }

    // The first kMostErrorBytes bytes that the child wrote to standard error; complete once it
    // has ended. What follows is read and dropped, so that a child never blocks on a full pipe.
    static constexpr std::size_t kMostErrorBytes = 4096;
    const std::string& ErrorText() const { return errorText_; }

  private:
    void DrainErrorOutput();
    void Reap(int status);
    void CloseDescriptors();

    pid_t pid_ = -1;
    int startError_ = 0;
    int errorFd_ = -1;  // the read end of the child's standard error, until it closes
    int pidFd_ = -1;    // readable once the child has ended, where the system offers it
    std::optional<ProcessEnd> end_;
    std::string errorText_;
};

}  // namespace platform
