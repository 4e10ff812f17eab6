#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// True when a regular file (or a link to one) exists at path; a directory does not count.
bool FileExists(const std::string& path);

// What stands at a path, following symbolic links.
enum class FileKind {
    Unknown,  // nothing, or nothing the system lets us look at
    Regular,
    Directory,
    NamedPipe,
    CharacterDevice,
    BlockDevice,
    Socket,
    Other,
};

// The kind of what stands at path, without opening it. When the system lets nothing be looked
// at there (Unknown), error, when given, receives its reason as an errno value.
FileKind KindOfFile(const std::string& path, int* error = nullptr);

// The kind given by a file mode (st_mode).
FileKind KindOfMode(unsigned mode);
// What tells the file that stands at path apart from one written there later: which file it is
// (the entry itself, a link not followed), its size and the time its content last changed.
// A file replaced by renaming another onto its name always differs; one rewritten in place
// differs unless size and time both came out the same, which the system's coarse clock allows
// for writes made within a few milliseconds.
struct FileVersion {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const FileVersion&) const = default;
};

// The version of what stands at path; nothing when nothing does.
std::optional<FileVersion> FileVersionOf(const std::string& path);

// True when link is a symbolic link that leads, directly or through further links, to the file
// that target names (itself, not a copy of it, nor a hard link to it under a name that is no
// symbolic link). False when either names nothing or the system lets nothing be looked at
// there. Never throws.
bool IsSymbolicLinkTo(const std::string& link, const std::string& target);

// Removes the file; false when there was none or it could not be removed.
bool DeleteFile(const std::string& path);

// What follows the last '/' of path (the whole path when it has none).
std::string ExtractFileName(const std::string& path);

// folder with a '/' at its end, added when it has none (an empty folder becomes "/").
std::string WithTrailingSlash(std::string folder);

// path up to and including its last '/' (empty when it has none).
std::string ExtractFilePath(const std::string& path);

// Full path of the running executable, from /proc/self/exe; the one place that reads it.
// Throws Error ("Cannot find the running program's path. <reason>") when the system cannot
// tell it.
std::string ApplicationExeName();

// The directory of the running executable with its trailing '/', worked out afresh on every
// call, so a command asks once and names all its files from that answer; or the directory that
// SetProgramDirectory put in its place. Throws as ApplicationExeName does.
std::string ProgramDirectory();

// Makes ProgramDirectory() answer dir (which must end in '/') from now on, for a layout whose
// program files lie apart from its executable, or a run that brings a program directory of its
// own; an empty dir puts the executable's directory back.
void SetProgramDirectory(const std::string& dir);

// True when directory is a directory in which this process may create files at this moment:
// false for one that its permissions refuse, one on a read-only file system, one that the fault
// seam refuses (platform/files/FileFaultSeam.h), and a path that names no directory. Never
// throws.
bool DirectoryIsWritable(const std::string& directory);

// Why this process may not create files in directory at this moment, as an errno value (EACCES,
// EROFS, ENOTDIR, ENOENT...), or 0 when it may. Never throws. The fault seam may refuse new files
// in a directory (EACCES), as for a user without write permission there.
int DirectoryWriteError(const std::string& directory);

// Creates directory and every missing folder above it, each with the permission bits mode
// (less the process's umask); an existing directory is left as it is. Throws
// FolderCreateError naming directory when a folder cannot be made, or when something other
// than a directory stands in the way.
void ForceDirectories(const std::string& directory, unsigned mode);

// Creates a new folder, private to the user, named prefix followed by characters that the
// system picks so that the name is taken by nobody else, and returns its path with a
// trailing '/'. Throws FolderCreateError with the system's reason.
std::string MakeUniqueFolder(const std::string& prefix);

// What MoveIntoPlace does with a file that stands at its target already.
enum class ExistingTarget {
    Replace,  // replaced by part
    Keep,     // kept: part is not moved
};

// Renames the file at part onto target, in the same file system, so that target shows the whole
// file at once. The moved file gets the permission bits of the regular file that it replaces, or
// else those that a new file gets (0666 less the umask). With ExistingTarget::Keep, whatever
// stands at target when the rename happens stays, also a file that appeared there a moment
// before: the system refuses the rename then (renameat2 without replacing, or a hard link where
// the file system has no such rename; one without hard links is looked at just before). True
// when part was moved; false when Keep kept a file at target, part left as it is. Throws
// FileCreateError naming target with the system's reason; part is left as it is then.
bool MoveIntoPlace(const std::string& part, const std::string& target,
                   ExistingTarget existing = ExistingTarget::Replace);

}  // namespace platform
