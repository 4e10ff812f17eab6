/*
 * Reads this process's memory figures from the Linux /proc status file, and resets its peak
 * resident size through clear_refs.
 */
#include "tools/ProcessMemory.h"

#include <fstream>

namespace tools {

double StatusMiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            // The kB figure after the colon, in MiB; std::stod skips the leading blanks.
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
        }
    }
    return -1;
}

bool ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return static_cast<bool>(clear);
}

}  // namespace tools
