#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/FileRoutines.h"

namespace platform {

// The regular files of a folder and of all the folders below it, found in one walk, in the order
// in which they are to be read: in each folder its files first, then its subfolders one after
// another, each group ordered by the bytes of the names (so by the bytes of the paths), whatever
// the locale. A symbolic link to a regular file counts as a file; a link to a folder is neither
// followed nor told (a walk never leaves the tree, nor goes round in a loop). What the walk
// passes over is told with its place among the files: named pipes, devices and sockets (never
// opened), and files and folders that cannot be looked at.
//
//   FolderTree tree(root, [] { return true; });
//   for (std::size_t i = 0; i < tree.FileCount(); ++i) {
//       read(tree.FilePath(i), tree.FileSize(i));   // tree.RelativePath(i): "sub/a.big"
//   }
//
// Each file costs the bytes of its relative path and 16 more; nothing is read but the folders.
class FolderTree {
  public:
    // Something in the tree that is no file to read.
    struct PassedOver {
        std::string relativePath;
        // How many files of the tree come before it: it lies between file beforeFile - 1 and
        // file beforeFile.
        std::size_t beforeFile = 0;
        // NamedPipe, CharacterDevice, BlockDevice, Socket or Other: a special file, passed over
        // unread; Directory: a folder that could not be read (error says why); Unknown: a file
        // that could not be looked at, or a link that leads nowhere (error says why).
        FileKind kind = FileKind::Unknown;
        int error = 0;  // errno, for a folder or file that could not be looked at
    };

    // Walks the tree under root (a folder, or a symbolic link to one). keepGoing is asked after
    // each entry; once it answers false the walk ends where it is (Stopped()). Throws
    // FolderOpenError when root cannot be read as a folder.
    FolderTree(const std::string& root, const std::function<bool()>& keepGoing);

    // root with a '/' at its end.
    const std::string& Root() const { return root_; }
    std::size_t FileCount() const { return ends_.size(); }
    // The path of file index below root, '/' between folders: "a.big", "sub/b.big".
    std::string_view RelativePath(std::size_t index) const;
    std::string FilePath(std::size_t index) const;
    // The size the file had when the walk found it.
    std::int64_t FileSize(std::size_t index) const { return sizes_[index]; }
    // The sizes of all files.
    std::int64_t TotalSize() const { return totalSize_; }
    // In the order of the walk.
    const std::vector<PassedOver>& PassedOverEntries() const { return passedOver_; }
    bool Stopped() const { return stopped_; }

  private:
    class Walk;

    std::string root_;
    std::string paths_;                // the relative paths of the files, one after another
    std::vector<std::uint64_t> ends_;  // where each file's path ends in paths_
    std::vector<std::int64_t> sizes_;
    std::int64_t totalSize_ = 0;
    std::vector<PassedOver> passedOver_;
    bool stopped_ = false;
};

// True when relative names a place inside a folder: not empty, not beginning with '/', and no
// part between slashes empty, "." or "..". A name made from a folder's entries always is; one
// that is not would lead out of the folder it is joined to.
bool IsPlaceInside(std::string_view relative);

// Creates, inside the folder root (which exists), the folders that relative leads through: each
// part before its last '/', one after another, with the permission bits mode (less the umask).
// Never goes through a symbolic link, nor anything else that is not a folder: what is made stays
// inside root. Throws FolderCreateError naming the folder that cannot be made ("... A symbolic
// link stands in its place" for a link), and Error "Cannot create "<root><relative>": the name
// leads out of the folder" when relative is no place inside (IsPlaceInside).
void MakeFoldersInside(const std::string& root, std::string_view relative, unsigned mode);

}  // namespace platform
