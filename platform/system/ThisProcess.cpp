/*
 * Reports facts about the running process, and turns SIGINT and SIGTERM into a number that the
 * handler stores and StopSignal reads.
 */
#include "platform/system/ThisProcess.h"

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <thread>

namespace platform {
namespace {

// Written only by the signal handler; volatile sig_atomic_t keeps that write and the later reads
// defined across the interruption.
volatile std::sig_atomic_t caughtStopSignal = 0;

void NoteStopSignal(int signalNumber) {
    caughtStopSignal = signalNumber;
}

}  // namespace

unsigned ProcessorCount() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Counts only the processors in the affinity mask; if that query fails, hardware_concurrency
    // may return 0, hence the floor of 1.
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
    }
    return std::max(1U, std::thread::hardware_concurrency());
}

long ProcessId() {
    return static_cast<long>(::getpid());
}

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: an interrupted wait returns at once
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int StopSignal() {
    return caughtStopSignal;
}

}  // namespace platform
