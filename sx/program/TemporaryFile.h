#pragma once

// The converter's temporary file beside its output. Its name is short and of its own kind (".sx-",
// 16 hexadecimal digits and ".tmp"), whatever the length of the output's name, so that any output
// name the file system takes can have one beside it. The file holds an advisory lock for as long
// as it is open, which tells other converters that it is in use, and SIGTERM, SIGHUP and SIGINT
// remove it. A converter that is killed outright leaves its file behind unlocked; the next one
// that creates a temporary file in that directory removes it.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace sx {

class TemporaryFile {
  public:
    // Removes stale temporary files from the directory open as `directoryFd`, then creates one
    // of its own there, open for writing, with `mode` less the umask.
    TemporaryFile(int directoryFd, mode_t mode);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // False when no file could be created; Error() then holds the reason.
    bool IsOpen() const { return fd_ >= 0; }
    int Error() const { return error_; }
    int Descriptor() const { return fd_; }

    // Renames the file onto `target` in the same directory, replacing what stands there, and
    // closes it. On failure the file stays, Error() holds the reason.
    bool RenameOnto(const std::string& target);
    // Removes and closes the file, unless it was renamed.
    void Remove();

  private:
    int directoryFd_;
    int fd_ = -1;
    std::string name_;
    int error_ = 0;
};

// True for the names that TemporaryFile gives its files.
bool IsTemporaryName(std::string_view name);

// Removes every temporary file of this kind from the directory that no running converter holds.
void RemoveStaleTemporaryFiles(int directoryFd);

}  // namespace sx
