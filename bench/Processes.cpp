/*
 * Starts benchmark programs with posix_spawn and gathers their exit status, CPU time, wall time
 * and peak memory. Program collects redirections and a choice through chained setters, and Run
 * either waits for the program directly or starts it under the peak watcher, which reports back
 * through a pipe placed on its descriptor 3. WaitFor is the waiting loop for every path: it polls
 * the child's VmHWM when asked and takes times and the tree peak from wait4. The remaining
 * functions read counts and sizes of this process from /proc.
 */
#include "bench/Processes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <utility>

// Passed to posix_spawn, so each child gets this process's environment.
extern char** environ;

namespace bench {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How often a watched program's peak memory is read. Its peak is a high-water mark that the
// system keeps, so a reading only needs to come after the peak, not at it.
constexpr std::chrono::milliseconds kMemoryPoll{10};
// /proc status figures and ru_maxrss on Linux are both in KiB.
constexpr double kKibPerMib = 1024.0;

double StatusFileMiB(const std::string& path, const std::string& field) {
    std::ifstream status(path);
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stod(line.substr(field.size() + 1)) / kKibPerMib;
        }
    }
    return -1;
}

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// What a child's start does with its descriptors: standard output and error into files, and a
// descriptor of this program made one of the child's.
class Redirections {
  public:
    Redirections() { posix_spawn_file_actions_init(&actions_); }
    ~Redirections() { posix_spawn_file_actions_destroy(&actions_); }
    Redirections(const Redirections&) = delete;
    Redirections& operator=(const Redirections&) = delete;

    void Open(int fd, const std::string& path) {
        posix_spawn_file_actions_addopen(&actions_, fd, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    // dup2 in the child clears close-on-exec on the copy, so the pipe's write end, opened
    // O_CLOEXEC, reaches the watcher only as its descriptor 3.
    void Duplicate(int from, int to) { posix_spawn_file_actions_adddup2(&actions_, from, to); }

    const posix_spawn_file_actions_t* Actions() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

pid_t Spawn(const std::vector<std::string>& arguments, const Redirections& redirections) {
    if (arguments.empty()) {
        throw std::runtime_error("no program to start");
    }
    // The copy is needed because argv must hold non-const char*. argv[0] is used as the path
    // itself, with no PATH search.
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], redirections.Actions(), nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start " + arguments.front());
    }
    return pid;
}

// Waits for the child to end, reading its own peak memory every 10 ms where asked to; the run's
// figures but its wall-clock time.
ProgramRun WaitFor(pid_t pid, const std::string& program, bool watchPeakMemory) {
    ProgramRun run;
    int status = 0;
    rusage usage{};
    for (;;) {
        if (watchPeakMemory) {
            // Read before each wait4, since once the child is reaped its status file is gone and
            // reads -1, which max cannot let lower the peak already seen.
            run.selfPeakMiB = std::max(run.selfPeakMiB, ProcessStatusMiB(pid, "VmHWM"));
        }
        // WNOHANG makes wait4 return 0 while the child runs, so the loop can sleep 10 ms and poll
        // again; without watching, it blocks until the child ends.
        const pid_t ended = ::wait4(pid, &status, watchPeakMemory ? WNOHANG : 0, &usage);
        if (ended == pid) {
            break;
        }
        if (ended < 0 && errno != EINTR) {
            throw std::runtime_error("cannot wait for " + program + ": " + std::strerror(errno));
        }
        if (ended == 0) {
            std::this_thread::sleep_for(kMemoryPoll);
        }
    }
    run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // ru_maxrss is in KiB, so 204800 gives a tree peak of 200 MiB.
    run.treePeakMiB = static_cast<double>(usage.ru_maxrss) / kKibPerMib;
    return run;
}

// The watcher's report on descriptor 3: exit status, own peak and tree peak.
constexpr int kReportFd = 3;

// Both ends of a pipe, closed at the end.
class Pipe {
  public:
    Pipe() {
        // O_CLOEXEC keeps both ends out of every child except where a redirection duplicates one.
        if (::pipe2(ends_, O_CLOEXEC) != 0) {
            throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
        }
    }
    ~Pipe() {
        CloseWriteEnd();
        ::close(ends_[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int ReadEnd() const { return ends_[0]; }
    int WriteEnd() const { return ends_[1]; }
    void CloseWriteEnd() {
        // The -1 left by exchange makes a second call, and the destructor after an earlier call,
        // do nothing.
        if (ends_[1] >= 0) {
            ::close(std::exchange(ends_[1], -1));
        }
    }

  private:
    int ends_[2];
};

std::string ReadAll(int fd) {
    std::string text;
    char buffer[256];
    for (;;) {
        // Returns at end of file or on any error other than EINTR; end of file comes only once
        // every copy of the write end is closed.
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// Runs the program as it is; its peak memory is not measured.
ProgramRun RunStraight(const std::vector<std::string>& arguments,
                       const Redirections& redirections) {
    const Clock::time_point start = Clock::now();
    const pid_t pid = Spawn(arguments, redirections);
    ProgramRun run = WaitFor(pid, arguments.front(), false);
    run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.treePeakMiB = 0;  // the system's figure holds this program's memory: see the header
    return run;
}

// Runs the program under kestrin-peak-watch and takes its figures from there.
ProgramRun RunUnderWatcher(const std::vector<std::string>& arguments, Redirections& redirections) {
    Pipe report;
    // Registered before Spawn, since the actions apply only at the child's start.
    redirections.Duplicate(report.WriteEnd(), kReportFd);
    std::vector<std::string> watched = {KESTRIN_PEAK_WATCH_PATH};
    watched.insert(watched.end(), arguments.begin(), arguments.end());
    const Clock::time_point start = Clock::now();
    const pid_t watcher = Spawn(watched, redirections);
    // The parent's copy of the write end must close here, or ReadAll would never see end of file;
    // the watcher marks descriptor 3 close-on-exec, so the watched program holds no copy either.
    report.CloseWriteEnd();
    const std::string figures = ReadAll(report.ReadEnd());
    const ProgramRun watcherRun = WaitFor(watcher, watched.front(), false);
    ProgramRun run;
    run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The watcher writes "status ownpeak treepeak", such as "0 812.500000 830.250000"; an empty
    // report, as when the watcher exits with 2 or 127, gives fewer than 3 fields.
    if (std::sscanf(figures.c_str(), "%d %lf %lf", &run.exitCode, &run.selfPeakMiB,
                    &run.treePeakMiB) != 3) {
        // The watcher has said why on standard error.
        throw std::runtime_error("cannot start " + arguments.front());
    }
    run.cpuSeconds = watcherRun.cpuSeconds;  // the watcher's own are a trifle
    return run;
}

}  // namespace

Program::Program(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

Program& Program::OutputTo(std::string path) {
    output_ = std::move(path);
    return *this;
}

Program& Program::ErrorsTo(std::string path) {
    errors_ = std::move(path);
    return *this;
}

Program& Program::WatchingPeakMemory() {
    watchPeakMemory_ = true;
    return *this;
}

ProgramRun Program::Run() const {
    if (arguments_.empty()) {
        throw std::runtime_error("no program to start");
    }
    Redirections redirections;
    // Standard output always goes to output_; standard error goes to errors_ only when one was
    // set, and is otherwise inherited.
    redirections.Open(STDOUT_FILENO, output_);
    if (!errors_.empty()) {
        redirections.Open(STDERR_FILENO, errors_);
    }
    return watchPeakMemory_ ? RunUnderWatcher(arguments_, redirections)
                            : RunStraight(arguments_, redirections);
}

ProgramRun RunWatched(const std::vector<std::string>& arguments) {
    // With no actions the program inherits every descriptor this one has open, except those marked
    // close-on-exec.
    const Redirections inherited;
    const pid_t pid = Spawn(arguments, inherited);
    return WaitFor(pid, arguments.front(), true);
}

double StatusMiB(const std::string& field) {
    return StatusFileMiB("/proc/self/status", field);
}

double ProcessStatusMiB(int pid, const std::string& field) {
    return StatusFileMiB("/proc/" + std::to_string(pid) + "/status", field);
}

bool ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return static_cast<bool>(clear);
}

double OwnPeakMiB() {
    // ru_maxrss for RUSAGE_SELF is this process's own peak, in KiB.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / kKibPerMib;
}

int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count - 1;  // the directory listing's own descriptor
}

int ChildProcesses() {
    int count = 0;
    // Each thread's children file lists the ids of the children that thread started; the counts of
    // all threads are summed.
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        for (long pid; children >> pid;) {
            ++count;
        }
    }
    return count;
}

int ProcessesRunning(const std::string& program) {
    int count = 0;
    std::error_code error;
    // The error_code forms mean an unreadable /proc gives 0 and a process that ends mid-scan is
    // passed over rather than throwing.
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::error_code gone;
        // Compared as paths, so program must be given as the exe link shows it, an absolute path.
        if (fs::read_symlink(entry.path() / "exe", gone) == fs::path(program)) {
            ++count;
        }
    }
    return count;
}

}  // namespace bench
