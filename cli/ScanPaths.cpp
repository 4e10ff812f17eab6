/*
 * Turns the path arguments into a sequence of items to scan or report as skipped. The constructor
 * checks every argument first, throwing if one names nothing, and builds a FolderTree for each
 * folder. Next then walks the arguments in order, tracking the argument, file and passed-over
 * indexes, and puts each passed-over entry just before the file it preceded in the walk.
 * LookAtPaths and the line builders turn failures into printable lines.
 */
#include "cli/ScanPaths.h"

#include <functional>

#include "catalogue/SkippedFiles.h"
#include "cli/Printable.h"
#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"

namespace cli {

ScanPaths::ScanPaths(const std::vector<std::string>& arguments) {
    arguments_.reserve(arguments.size());
    for (const std::string& path : arguments) {
        int error = 0;
        const platform::FileKind kind = platform::KindOfFile(path, &error);
        // Checking every argument before Next runs means a missing path fails before any line is
        // listed.
        if (kind == platform::FileKind::Unknown) {
            throw platform::FileOpenError(path, error);
        }
        Argument argument{path, std::nullopt};
        if (kind == platform::FileKind::Directory) {
            // The tree is walked here, in the constructor; its callback always returns true.
            argument.tree.emplace(path, [] { return true; });
        }
        arguments_.push_back(std::move(argument));
    }
}

bool ScanPaths::Next(Item& item) {
    while (argument_ < arguments_.size()) {
        const Argument& argument = arguments_[argument_];
        if (!argument.tree) {
            ++argument_;
            // A file argument gives one item, with rows prefixed by its file name.
            item = {argument.path, platform::ExtractFileName(argument.path), false, std::nullopt};
            return true;
        }
        const platform::FolderTree& tree = *argument.tree;
        const auto& passedOver = tree.PassedOverEntries();
        // Passed-over entries come before the file they preceded: one whose beforeFile is 2 is
        // given after files 0 and 1. Entries with beforeFile equal to FileCount are still given
        // once all files are done.
        if (passedOver_ < passedOver.size() && passedOver[passedOver_].beforeFile <= file_) {
            const catalogue::SkippedFile skipped =
                catalogue::SkippedFrom(passedOver[passedOver_++]);
            item = {tree.Root() + skipped.path, skipped.path, true, skipped.reason};
            return true;
        }
        if (file_ < tree.FileCount()) {
            const std::size_t file = file_++;
            item = {tree.FilePath(file), std::string(tree.RelativePath(file)), true, std::nullopt};
            return true;
        }
        // Resets the per-tree indexes before the next argument.
        ++argument_;
        file_ = 0;
        passedOver_ = 0;
    }
    return false;
}

std::optional<ScanPaths> LookAtPaths(const std::vector<std::string>& arguments, std::ostream& err) {
    try {
        return ScanPaths(arguments);
    } catch (const platform::Error& error) {
        // Its text names the argument.
        err << "kestrin-scan: " << Printable(error.what()) << '\n';
        return std::nullopt;
    }
}

std::string SkippedLine(const std::string& path, const std::string& reason) {
    return "kestrin-scan: skipped " + Printable(path) + ": " + Printable(reason);
}

std::string FailureAfter(const std::exception& error, std::int64_t found) {
    // Only the reason is used, so the path passed in is left empty.
    std::string reason = catalogue::SkippedAfterFailure("", error).reason;
    if (found > 0) {
        // With found 3 this gives ", after its first 3 streams"; with 0 nothing is added.
        reason += ", after its first " + std::to_string(found) + " streams";
    }
    return reason;
}

}  // namespace cli
