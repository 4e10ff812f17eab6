#pragma once

#include <string>
#include <string_view>

namespace platform {

// Files and folders that a process makes for itself carry its process id in their names, so that
// what a process killed outright (SIGKILL, a crash, a power cut) left behind can be told from
// what a running one still uses:
//
//   const std::string part = folder + LeftoverName(".kestrin-scan-", ".part");
//   RemoveLeftovers(folder, ".kestrin-scan-");  // those of ended processes, not ours
//
// <prefix><id><rest>: the name of a file or folder of this process that RemoveLeftovers may
// remove once the process has ended. rest begins with '.' or '-', or is empty.
std::string LeftoverName(std::string_view prefix, std::string_view rest);

// Removes from folder each file, and each folder with what it holds, that this user owns and
// whose name is prefix, the decimal id of a process that no longer runs, and nothing or '.' or
// '-' and more. Anything else stays: other names, other users' files, those of running processes
// and of this one. Never throws; what cannot be removed stays until the next time.
void RemoveLeftovers(const std::string& folder, std::string_view prefix);

}  // namespace platform
