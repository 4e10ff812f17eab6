#pragma once

#include <cstdint>
#include <string>

#include "platform/files/Seam.h"

namespace platform {

// How the file system may refuse this process beyond what it answers itself: an open, a read or
// a write of a path that fails, and a directory that takes no new files, also where the system
// would allow everything (as it does to root). The file routines (OpenForReading,
// SequentialFile, MemoryStream, DirectoryIsWritable, CreateNewFile) ask the seam in force on every
// open or question. None is installed normally, and then asking costs one pointer check. Paths are
// matched exactly as the caller spells them.
class FileFaultSeam {
  public:
    virtual ~FileFaultSeam() = default;

    // The errno value with which every open of path fails, for reading (FileOpenError) or for
    // creating (FileCreateError), as if the system had refused it; 0 lets the open go ahead.
    virtual int OpenError(const std::string& path) const = 0;

    // How many bytes each open of path for reading delivers before the read after them fails
    // (StreamReadError); negative for no limit.
    virtual std::int64_t ReadLimit(const std::string& path) const = 0;

    // How many bytes each open of path for writing takes before the write after them fails
    // (StreamWriteError, with those bytes in the file); negative for no limit.
    virtual std::int64_t WriteLimit(const std::string& path) const = 0;

    // True when directory is to take no new files, as for a user without write permission there.
    virtual bool RefusesNewFiles(const std::string& directory) const = 0;
};

// Installs a seam for the lifetime of this object and restores the previous one afterwards.
using ScopedFileFaultSeam = ScopedSeam<const FileFaultSeam>;

// The answers of the seam in force for path, or those of a file system that refuses nothing
// when none is installed: 0, -1, -1 and false.
int OpenErrorFor(const std::string& path);
std::int64_t ReadLimitFor(const std::string& path);
std::int64_t WriteLimitFor(const std::string& path);
bool RefusesNewFiles(const std::string& directory);

}  // namespace platform
