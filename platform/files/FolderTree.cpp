#include "platform/files/FolderTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/files/Errors.h"
#include "platform/files/FileHandle.h"

namespace platform {

namespace {

// What an entry of a folder turned out to be.
enum class EntryRole {
    File,        // a regular file, or a link to one: read
    Folder,      // walked into after the folder's files
    PassedOver,  // told, and not read
    Ignored,     // a link to a folder: neither followed nor told
};

struct FolderEntry {
    std::string name;
    EntryRole role = EntryRole::Ignored;
    std::int64_t size = 0;
    FileKind kind = FileKind::Unknown;
    int error = 0;
};

// Names ordered by their bytes: std::string compares its characters as unsigned char, whatever
// the locale, so a name with bytes above 0x7F comes after every ASCII name.
bool ByName(const FolderEntry& left, const FolderEntry& right) {
    return left.name < right.name;
}

// Looks at the entry name of the folder open at folder without following a link, and at what a
// link leads to.
FolderEntry Classify(int folder, std::string name, unsigned char type) {
    FolderEntry entry;
    entry.name = std::move(name);
    // A folder is known as one from its listing on most file systems; whether it can be read is
    // found when it is opened.
    if (type == DT_DIR) {
        entry.role = EntryRole::Folder;
        return entry;
    }
    struct stat info {};
    if (::fstatat(folder, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        entry.role = EntryRole::PassedOver;
        entry.error = errno;
        return entry;
    }
    if (S_ISLNK(info.st_mode)) {
        if (::fstatat(folder, entry.name.c_str(), &info, 0) != 0) {
            // A link that leads nowhere, or round in a loop.
            entry.role = EntryRole::PassedOver;
            entry.error = errno;
            return entry;
        }
        if (S_ISDIR(info.st_mode)) {
            return entry;  // Ignored: the tree is not left through a link.
        }
    } else if (S_ISDIR(info.st_mode)) {
        entry.role = EntryRole::Folder;
        return entry;
    }
    entry.kind = KindOfMode(info.st_mode);
    entry.role = entry.kind == FileKind::Regular ? EntryRole::File : EntryRole::PassedOver;
    entry.size = info.st_size;
    return entry;
}

// The entries of the folder open at fd (the descriptor stays open), without "." and "..";
// error gets why the listing ended early, or 0.
std::vector<FolderEntry> ReadEntries(int fd, const std::function<bool()>& keepGoing, int& error,
                                     bool& stopped) {
    error = 0;
    std::vector<FolderEntry> entries;
    // The listing needs a descriptor of its own, which closedir closes.
    const int listed = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (listing == nullptr) {
        error = errno;
        if (listed >= 0) {
            ::close(listed);
        }
        return entries;
    }
    for (;;) {
        errno = 0;
        const dirent* found = ::readdir(listing);
        if (found == nullptr) {
            error = errno;
            break;
        }
        const std::string_view name = found->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        entries.push_back(Classify(fd, std::string(name), found->d_type));
        if (!keepGoing()) {
            stopped = true;
            break;
        }
    }
    ::closedir(listing);
    return entries;
}

}  // namespace

class FolderTree::Walk {
  public:
    Walk(FolderTree& tree, const std::function<bool()>& keepGoing)
        : tree_(tree), keepGoing_(keepGoing) {}

    // Walks the folder open at fd, whose path below the root is prefix ("" for the root itself,
    // else ending in '/'). False once keepGoing has answered false.
    bool Folder(int fd, const std::string& prefix) {
        int error = 0;
        std::vector<FolderEntry> entries = ReadEntries(fd, keepGoing_, error, tree_.stopped_);
        if (error != 0) {
            // What was listed before the failure is still walked.
            PassOver(prefix.empty() ? std::string() : prefix.substr(0, prefix.size() - 1),
                     FileKind::Directory, error);
        }
        std::sort(entries.begin(), entries.end(), ByName);
        for (const FolderEntry& entry : entries) {
            if (entry.role == EntryRole::File) {
                AddFile(prefix + entry.name, entry.size);
            } else if (entry.role == EntryRole::PassedOver) {
                PassOver(prefix + entry.name, entry.kind, entry.error);
            }
        }
        if (tree_.stopped_) {
            return false;
        }
        for (const FolderEntry& entry : entries) {
            if (entry.role != EntryRole::Folder) {
                continue;
            }
            const std::string path = prefix + entry.name;
            // Opened without following a link: a folder replaced by one since it was listed is
            // not walked into.
            const FileHandle sub(
                ::openat(fd, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.Get() < 0) {
                const int openError = errno;
                struct stat info {};
                const bool link =
                    ::fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(info.st_mode);
                if (!link) {
                    PassOver(path, FileKind::Directory, openError);
                }
            } else if (!Folder(sub.Get(), path + "/")) {
                return false;
            }
            if (!keepGoing_()) {
                tree_.stopped_ = true;
                return false;
            }
        }
        return true;
    }

  private:
    void AddFile(const std::string& path, std::int64_t size) {
        tree_.paths_ += path;
        tree_.ends_.push_back(tree_.paths_.size());
        tree_.sizes_.push_back(size);
        tree_.totalSize_ += size;
    }

    void PassOver(std::string path, FileKind kind, int error) {
        tree_.passedOver_.push_back({std::move(path), tree_.FileCount(), kind, error});
    }

    FolderTree& tree_;
    const std::function<bool()>& keepGoing_;
};

FolderTree::FolderTree(const std::string& root, const std::function<bool()>& keepGoing)
    : root_(WithTrailingSlash(root)) {
    const FileHandle top(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (top.Get() < 0) {
        throw FolderOpenError(root, errno);
    }
    Walk(*this, keepGoing).Folder(top.Get(), "");
}

std::string_view FolderTree::RelativePath(std::size_t index) const {
    const std::uint64_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(paths_).substr(begin, ends_[index] - begin);
}

std::string FolderTree::FilePath(std::size_t index) const {
    std::string path = root_;
    path += RelativePath(index);
    return path;
}

bool IsPlaceInside(std::string_view relative) {
    if (relative.empty() || relative.front() == '/') {
        return false;
    }
    for (std::size_t begin = 0; begin <= relative.size();) {
        const std::size_t end = std::min(relative.find('/', begin), relative.size());
        const std::string_view part = relative.substr(begin, end - begin);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        begin = end + 1;
    }
    return true;
}

void MakeFoldersInside(const std::string& root, std::string_view relative, unsigned mode) {
    const std::string top = WithTrailingSlash(root);
    if (!IsPlaceInside(relative)) {
        throw Error("Cannot create \"" + top + std::string(relative) +
                    "\": the name leads out of the folder");
    }
    const std::size_t last = relative.rfind('/');
    if (last == std::string_view::npos) {
        return;
    }
    std::optional<FileHandle> folder;
    folder.emplace(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder->Get() < 0) {
        throw FolderCreateError(root, errno);
    }
    for (std::size_t begin = 0; begin < last;) {
        const std::size_t end = relative.find('/', begin);
        const std::string part(relative.substr(begin, end - begin));
        const std::string path = top + std::string(relative.substr(0, end));
        const auto openPart = [&] {
            return ::openat(folder->Get(), part.c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        };
        int next = openPart();
        // Made by another program meanwhile is as good as made here.
        if (next < 0 && errno == ENOENT &&
            (::mkdirat(folder->Get(), part.c_str(), static_cast<mode_t>(mode)) == 0 ||
             errno == EEXIST)) {
            next = openPart();
        }
        if (next < 0) {
            const int error = errno;
            struct stat info {};
            if (::fstatat(folder->Get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(info.st_mode)) {
                throw FolderCreateError(path, "A symbolic link stands in its place");
            }
            throw FolderCreateError(path, error);
        }
        folder.emplace(next);
        begin = end + 1;
    }
}

}  // namespace platform
