#include "platform/files/Leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <vector>

namespace platform {
namespace {

// The process id that name carries after prefix, when it has the form RemoveLeftovers looks
// for; 0 otherwise.
pid_t IdInName(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) {
        return 0;
    }
    const std::string_view rest = name.substr(prefix.size());
    pid_t id = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), id);
    if (error != std::errc() || end == rest.data() || id <= 0 ||
        (end != rest.data() + rest.size() && *end != '.' && *end != '-')) {
        return 0;
    }
    return id;
}

bool Ended(pid_t id) {
    // A process of another user answers EPERM: it runs. Only "no such process" is an end.
    return ::kill(id, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string LeftoverName(std::string_view prefix, std::string_view rest) {
    return std::string(prefix) + std::to_string(::getpid()) + std::string(rest);
}

void RemoveLeftovers(const std::string& folder, std::string_view prefix) {
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return;
    }
    std::vector<std::string> names;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(directory)) {
        const pid_t id = IdInName(entry->d_name, prefix);
        if (id != 0 && id != self && Ended(id)) {
            names.emplace_back(entry->d_name);
        }
    }
    const int folderFd = ::dirfd(directory);
    for (const std::string& name : names) {
        struct stat info {};
        if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            info.st_uid != ::geteuid()) {
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            // A folder of its own, named by the system: what it holds is the process's copies.
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(folder) / name, ignored);
        } else {
            ::unlinkat(folderFd, name.c_str(), 0);
        }
    }
    ::closedir(directory);
}

}  // namespace platform
