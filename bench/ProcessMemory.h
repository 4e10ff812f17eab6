#pragma once

#include <string>

namespace bench {

// A "kB" figure of /proc/self/status (VmRSS, VmHWM), in MiB; -1 when there is none.
double StatusMiB(const std::string& field);

// The same figure of another process, by its id; -1 when there is none (the process has
// ended, or is a zombie, whose memory is gone).
double ProcessStatusMiB(int pid, const std::string& field);

// Makes the process's peak resident memory (VmHWM) its present one, so that the peak of what
// follows can be read; false where the system does not allow it.
bool ResetPeakMemory();

}  // namespace bench
