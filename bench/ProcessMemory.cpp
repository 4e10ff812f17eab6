/*
 * Reads memory figures from the kernel's /proc status files and resets this process's peak through
 * clear_refs.
 */
#include "bench/ProcessMemory.h"

#include <fstream>

namespace bench {

namespace {

double StatusFileMiB(const std::string& path, const std::string& field) {
    std::ifstream status(path);
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            // stod skips the spaces after the colon and stops at " kB": "VmHWM:    2048 kB" gives
            // 2.0. A missing file or field gives -1.
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
        }
    }
    return -1;
}

}  // namespace

double StatusMiB(const std::string& field) {
    return StatusFileMiB("/proc/self/status", field);
}

double ProcessStatusMiB(int pid, const std::string& field) {
    return StatusFileMiB("/proc/" + std::to_string(pid) + "/status", field);
}

bool ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return static_cast<bool>(clear);
}

}  // namespace bench
