#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

// Another process that opens path with the given flags and keeps it open until this object
// is destroyed; with lock set it also holds an exclusive flock(2) on it, as a player holds its
// working folder. The constructor returns once the file is open (and locked) there.
class HeldByOtherProcess {
  public:
    HeldByOtherProcess(const std::string& path, int flags, bool lock = false);
    ~HeldByOtherProcess() { Release(); }
    HeldByOtherProcess(const HeldByOtherProcess&) = delete;
    HeldByOtherProcess& operator=(const HeldByOtherProcess&) = delete;

    // Closes the file in the other process and waits for that process to end.
    void Release();

  private:
    pid_t pid_ = -1;
    int release_ = -1;
};

// Whether another process could take an exclusive flock(2) on the folder at this moment.
bool OtherProcessCanLock(const std::string& folder);

}  // namespace testsupport
