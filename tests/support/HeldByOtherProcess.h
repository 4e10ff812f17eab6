#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

// Another process that opens path with the given flags and keeps it open until this object
// is destroyed. The constructor returns once the file is open there.
class HeldByOtherProcess {
  public:
    HeldByOtherProcess(const std::string& path, int flags);
    ~HeldByOtherProcess() { Release(); }
    HeldByOtherProcess(const HeldByOtherProcess&) = delete;
    HeldByOtherProcess& operator=(const HeldByOtherProcess&) = delete;

    // Closes the file in the other process and waits for that process to end.
    void Release();

  private:
    pid_t pid_ = -1;
    int release_ = -1;
};

}  // namespace testsupport
