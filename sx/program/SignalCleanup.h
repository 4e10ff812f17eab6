#pragma once

// Removing the converter's temporary file when SIGTERM, SIGHUP or SIGINT ends the converter. The
// handler removes the one temporary file registered here and then lets the signal end the process
// as it would have without a handler, so that the caller sees the usual status (128 plus the
// signal's number, in a shell).

#include <signal.h>

#include <cstddef>
#include <string_view>

namespace sx {

// Installs the handlers. A signal that is ignored when the converter starts (as nohup ignores
// SIGHUP) stays ignored.
void InstallSignalCleanup();

// Blocks the three signals while it lives, so that a temporary file and its registration come
// and go together: no signal can arrive between creating the file and registering it, or
// between renaming it and unregistering it.
class CleanupSignalsBlocked {
  public:
    CleanupSignalsBlocked();
    ~CleanupSignalsBlocked();
    CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
    CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

  private:
    sigset_t previous_;
};

// The longest name that can be registered.
constexpr std::size_t kMaxCleanupNameBytes = 63;

// Registers the file `name` (at most kMaxCleanupNameBytes long) in the directory open as
// `directoryFd` for removal on the signals, in place of any file registered before. Call it with
// the signals blocked.
void RegisterForCleanup(int directoryFd, std::string_view name);
// Call it with the signals blocked.
void UnregisterForCleanup();

}  // namespace sx
