#pragma once

#include <string>

namespace platform {

// A claim on a folder against other processes: while one process holds it, a FolderLock on the
// same folder in any other process is refused at once (it never waits). Within one process the
// claims nest: a second FolderLock on a folder that this process holds is granted, and the
// folder is released when the last of them ends. The claim is an exclusive flock(2) on the
// folder itself, so it leaves no file behind, ends with the process however that ends, and is
// not passed on to the programs that this process starts.
//
// A folder that cannot be opened, or a file system that offers no locks (some network file
// systems), grants every claim: the lock only keeps two players apart, and its absence must not
// keep a player from working.
class FolderLock {
  public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False when another process holds the folder.
    bool Held() const { return held_; }

  private:
    std::string folder_;
    bool held_ = false;
};

}  // namespace platform
