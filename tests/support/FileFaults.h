#pragma once

#include <cstdint>
#include <string>

// Faults of the file routines at will, so that a test can make an open, a read or a write fail
// even when it runs as root (where a file without read permission still opens). A fault is keyed
// by the path exactly as the caller passes it to the file routines and stays in place until it
// is cleared. The faults live in one table, which is installed as the file fault seam
// (platform/files/FileFaultSeam.h) while it holds any.
namespace testsupport::faults {

// Every open of path (for reading or for creating) fails with errnum, as if the system had
// refused it: LoadFromFile, LoadRangeFromFile and SequentialFile throw FileOpenError, SaveToFile
// throws FileCreateError, each with the system's reason for errnum.
void FailOpen(const std::string& path, int errnum);

// Each open of path for reading delivers at most bytes bytes; the read after them fails with
// EIO, so a whole-file or range load throws StreamReadError, and so does a SequentialFile's Read
// that would reach past them.
void FailReadAfter(const std::string& path, std::int64_t bytes);

// Each open of path for writing takes at most bytes bytes; the write after them fails with
// ENOSPC, so SaveToFile throws StreamWriteError with those bytes in the file.
void FailWriteAfter(const std::string& path, std::int64_t bytes);

// DirectoryIsWritable answers false for directory (spelled as the caller spells it), as for a
// user without write permission there.
void RefuseNewFilesIn(const std::string& directory);

// Removes every fault.
void ClearAll();

// Removes every fault when it goes out of scope: a test sets its faults after creating one.
class ScopedClear {
  public:
    ScopedClear() = default;
    ~ScopedClear() { ClearAll(); }
    ScopedClear(const ScopedClear&) = delete;
    ScopedClear& operator=(const ScopedClear&) = delete;
};

}  // namespace testsupport::faults
