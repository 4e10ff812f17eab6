#include "catalogue/SkippedFiles.h"

#include <cstddef>

#include "catalogue/ContainerReader.h"
#include "platform/files/Errors.h"

namespace catalogue {
namespace {

std::string Counted(std::size_t count, const char* one, const char* many, const char* rest) {
    return std::to_string(count) + " " + (count == 1 ? one : many) + " " + rest;
}

}  // namespace

SkippedFile SkippedFrom(const platform::FolderTree::PassedOver& entry) {
    if (entry.kind == platform::FileKind::Directory) {
        return {entry.relativePath + "/", SkippedFile::Kind::UnreadableFolder,
                platform::SystemReason(entry.error)};
    }
    if (const std::string reason = UnscannableReason(entry.kind); !reason.empty()) {
        return {entry.relativePath, SkippedFile::Kind::NotRegular, reason};
    }
    return {entry.relativePath, SkippedFile::Kind::Unreadable, platform::SystemReason(entry.error)};
}

SkippedFile SkippedAfterFailure(std::string path, const std::exception& error) {
    // The open's text names the file's full path, which the list gives already.
    if (const auto* open = dynamic_cast<const platform::FileOpenError*>(&error)) {
        return {std::move(path), SkippedFile::Kind::Unreadable,
                platform::SystemReason(open->SystemError())};
    }
    return {std::move(path), SkippedFile::Kind::Unreadable, error.what()};
}

std::string SkippedSummary(const std::vector<SkippedFile>& skipped) {
    std::size_t files = 0;
    std::size_t folders = 0;
    std::size_t special = 0;
    for (const SkippedFile& entry : skipped) {
        switch (entry.kind) {
            case SkippedFile::Kind::Unreadable:
                ++files;
                break;
            case SkippedFile::Kind::UnreadableFolder:
                ++folders;
                break;
            case SkippedFile::Kind::NotRegular:
                ++special;
                break;
        }
    }
    std::string summary;
    const auto add = [&summary](std::size_t count, const std::string& part) {
        if (count > 0) {
            summary += (summary.empty() ? "" : ", ") + part;
        }
    };
    add(files, Counted(files, "file", "files", "could not be read"));
    add(folders, Counted(folders, "folder", "folders", "could not be read"));
    add(special, Counted(special, "special file was", "special files were",
                         "not read (pipes, devices, sockets)"));
    return summary;
}

std::string SkippedList(const std::vector<SkippedFile>& skipped) {
    std::string list;
    for (const SkippedFile& entry : skipped) {
        list += (list.empty() ? "" : "\n") + entry.path + ": " + entry.reason;
    }
    return list;
}

}  // namespace catalogue
