#include "platform/system/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>

namespace platform {
namespace {

// The folders that this process holds: the descriptor that carries the lock (-1 where the
// system offers none) and the number of FolderLock objects that share it. The player uses them
// from its one thread only.
struct Claim {
    int descriptor = -1;
    int holders = 0;
};

std::map<std::string, Claim>& Claims() {
    static std::map<std::string, Claim> claims;
    return claims;
}

}  // namespace

FolderLock::FolderLock(const std::string& folder) : folder_(folder) {
    auto& claims = Claims();
    const auto found = claims.find(folder);
    if (found != claims.end()) {
        ++found->second.holders;
        held_ = true;
        return;
    }
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const bool heldElsewhere = errno == EWOULDBLOCK;
        ::close(descriptor);
        if (heldElsewhere) {
            return;
        }
        // No lock to be had here (ENOLCK, or EBADF on some network file systems): go on
        // without one, as for a folder that cannot be opened.
        claims[folder] = Claim{-1, 1};
        held_ = true;
        return;
    }
    claims[folder] = Claim{descriptor, 1};
    held_ = true;
}

FolderLock::~FolderLock() {
    if (!held_) {
        return;
    }
    auto& claims = Claims();
    const auto found = claims.find(folder_);
    if (found == claims.end() || --found->second.holders > 0) {
        return;
    }
    if (found->second.descriptor >= 0) {
        // Closing the only descriptor of the lock releases it.
        ::close(found->second.descriptor);
    }
    claims.erase(found);
}

}  // namespace platform
