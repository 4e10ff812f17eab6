// kestrin-peak-watch PROGRAM [ARGUMENT...]
//
// Runs the program for a benchmark and, once it has ended, writes to descriptor 3 its exit
// status (-1 where a signal ended it), its own peak memory in MiB, read from its /proc status
// every 10 ms while it ran, and the largest peak of it and the children it waited for, as the
// system counts it. The system counts into a program's peak the memory of the process that
// started it; this one holds little, a benchmark much (see bench::Program::WatchingPeakMemory).
// Exits with 0 once it has written the figures, with 2 when it is called wrongly and with 127
// when the program cannot be started or waited for, saying why on standard error.

#include <fcntl.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bench/Processes.h"

int main(int argc, char** argv) {
    // The report goes to descriptor 3; the program that is watched does not get it.
    if (argc < 2 || ::fcntl(3, F_SETFD, FD_CLOEXEC) != 0) {
        std::fprintf(stderr, "usage: kestrin-peak-watch PROGRAM [ARGUMENT...] 3>REPORT\n");
        return 2;
    }
    try {
        const bench::ProgramRun run =
            bench::RunWatched(std::vector<std::string>(argv + 1, argv + argc));
        ::dprintf(3, "%d %.6f %.6f\n", run.exitCode, run.selfPeakMiB, run.treePeakMiB);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kestrin-peak-watch: %s\n", error.what());
        return 127;
    }
}
