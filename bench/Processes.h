#pragma once

#include <string>
#include <vector>

namespace bench {

// Starting programs and measuring them and this one, from outside, through POSIX and /proc.
// For example:
//
//   bench::ProgramRun run = bench::Program({"/bin/cat", path}).Run();
//   std::printf("%.3f s of processor time\n", run.cpuSeconds);
//   bench::ResetPeakMemory();
//   ... the work to measure ...
//   double peak = bench::StatusMiB("VmHWM");

// What one run of a program took.
struct ProgramRun {
    double wallSeconds = 0;
    double cpuSeconds = 0;   // user and system, of the program and the children it waited for
    int exitCode = -1;       // -1 where it did not exit on its own (a signal ended it)
    double selfPeakMiB = 0;  // the program alone, from its /proc status (when watched)
    // The largest peak of the program and of each child it waited for, as the system counts it
    // (when watched).
    double treePeakMiB = 0;
};

// A program to run, with this program's standard input and its output where the benchmark
// wants it: standard output into /dev/null and standard error into this program's, unless told.
class Program {
  public:
    // The program's path first.
    explicit Program(std::vector<std::string> arguments);

    // Standard output into the file, created or emptied.
    Program& OutputTo(std::string path);
    // Standard error into the file, created or emptied.
    Program& ErrorsTo(std::string path);
    // Measures the program's peak memory: its own, read from its /proc status every 10 ms while
    // it runs, and that of it and its children. The wall-clock time then ends at the first
    // reading after the program did, up to 10 ms late.
    //
    // The system counts into a program's peak the memory of the process that started it, as it
    // was when the program replaced that process's image: a program started straight from a
    // benchmark of 6 MiB would show at least 6 MiB. So the program is started and watched by
    // kestrin-peak-watch, which holds little, and the figures come from there.
    Program& WatchingPeakMemory();

    // Starts the program, waits for it to end and measures it; throws std::runtime_error where
    // it cannot be started or waited for.
    ProgramRun Run() const;

  private:
    std::vector<std::string> arguments_;
    std::string output_ = "/dev/null";
    std::string errors_;
    bool watchPeakMemory_ = false;
};

// What kestrin-peak-watch does: runs the program with this program's standard output and
// error, reading its peak memory every 10 ms. Throws std::runtime_error where it cannot be
// started or waited for.
ProgramRun RunWatched(const std::vector<std::string>& arguments);

// A "kB" figure of /proc/self/status (VmRSS, VmHWM), in MiB; -1 when there is none.
double StatusMiB(const std::string& field);

// The same figure of another process, by its id; -1 when there is none (the process has
// ended, or is a zombie, whose memory is gone).
double ProcessStatusMiB(int pid, const std::string& field);

// Makes the process's peak resident memory (VmHWM) its present one, so that the peak of what
// follows can be read; false where the system does not allow it.
bool ResetPeakMemory();

// This process's peak resident memory since it started, in MiB (the system's figure).
double OwnPeakMiB();

// This process's open file descriptors.
int OpenDescriptors();

// Children of every thread of this process, as the system lists them.
int ChildProcesses();

// Processes anywhere that run the program at path (a converter that the player starts is not
// its child: it is started through an intermediate and adopted by the system).
int ProcessesRunning(const std::string& program);

}  // namespace bench
