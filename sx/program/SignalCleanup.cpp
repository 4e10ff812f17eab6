#include "sx/program/SignalCleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>

namespace sx {
namespace {

constexpr std::array kCleanupSignals{SIGTERM, SIGHUP, SIGINT};

// What the handler removes. The main code changes these only while the signals are blocked, so
// the handler never sees a half-written name.
volatile std::sig_atomic_t registered = 0;
int registeredDirectoryFd = -1;
std::array<char, kMaxCleanupNameBytes + 1> registeredName{};

sigset_t CleanupSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kCleanupSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

void RemoveTemporaryAndEnd(int signal) {
    // Only async-signal-safe calls here: unlinkat and raise.
    if (registered != 0) {
        ::unlinkat(registeredDirectoryFd, registeredName.data(), 0);
    }
    // SA_RESETHAND has restored the default action, and the signal is blocked while this handler
    // runs, so the raised signal ends the process as soon as the handler returns.
    ::raise(signal);
}

}  // namespace

void InstallSignalCleanup() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndEnd;
    action.sa_mask = CleanupSignalSet();
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (const int signal : kCleanupSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signal, &action, nullptr);
    }
}

CleanupSignalsBlocked::CleanupSignalsBlocked() {
    const sigset_t set = CleanupSignalSet();
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
}

CleanupSignalsBlocked::~CleanupSignalsBlocked() {
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

void RegisterForCleanup(int directoryFd, std::string_view name) {
    registeredName.fill('\0');
    std::copy_n(name.begin(), std::min(name.size(), kMaxCleanupNameBytes), registeredName.begin());
    registeredDirectoryFd = directoryFd;
    registered = 1;
}

void UnregisterForCleanup() {
    registered = 0;
}

}  // namespace sx
