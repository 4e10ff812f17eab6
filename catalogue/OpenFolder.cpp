#include "catalogue/OpenFolder.h"

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/ScanProgress.h"
#include "catalogue/SkippedFiles.h"
#include "catalogue/WindowPasses.h"
#include "platform/files/FileRoutines.h"
#include "platform/files/FolderTree.h"
#include "platform/files/MessageBoxIcon.h"

namespace catalogue {
namespace {

// The folder's own name, as the status bar shows it: "/games/title/" gives "title".
std::string FolderName(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const std::string name = platform::ExtractFileName(path);
    return name.empty() ? path : name;
}

// Scans the tree's files one after another into the catalogue; the skipped ones go to skipped.
// False when a close request ended it.
bool ScanFiles(StreamCatalogue& catalogue, ScanHost& host, const platform::FolderTree& tree,
               std::size_t readBlockBytes, std::vector<SkippedFile>& skipped) {
    const ScanProgress progress(tree.TotalSize());
    host.SetProgressMin(ScanProgress::kMinimum);
    host.SetProgressMax(progress.Maximum());
    const std::vector<platform::FolderTree::PassedOver>& passedOver = tree.PassedOverEntries();
    std::size_t nextPassedOver = 0;
    std::int64_t base = 0;
    for (std::size_t file = 0; file < tree.FileCount(); ++file) {
        // What the walk passed over is told in its place among the files.
        while (nextPassedOver < passedOver.size() &&
               passedOver[nextPassedOver].beforeFile <= file) {
            skipped.push_back(SkippedFrom(passedOver[nextPassedOver++]));
        }
        // Also between files: a tree of many empty files has no window passes to pump in.
        host.ProcessMessages();
        if (host.CloseRequested()) {
            return false;
        }
        const std::string name(tree.RelativePath(file));
        host.SetStatusText(name);
        catalogue.BeginFile(name);
        const std::int32_t firstRow = catalogue.StreamCount();
        try {
            ContainerReader reader(tree.FilePath(file), readBlockBytes);
            reader.ReadBlock();
            const PassTarget target{catalogue,           host, name, firstRow, progress, base,
                                    tree.FileSize(file), true};
            if (!ListInWindowPasses(target, reader)) {
                return false;
            }
        } catch (const TooManyStreamsError&) {
            throw;
        } catch (const platform::Error& error) {
            // The file lists nothing, as Open File on it would: the rows it had go again.
            catalogue.RemoveStreamsFrom(firstRow);
            host.RemoveRowsFrom(firstRow);
            skipped.push_back(SkippedAfterFailure(name, error));
        }
        base += tree.FileSize(file);
        host.SetProgressPosition(progress.At(base));
    }
    while (nextPassedOver < passedOver.size()) {
        skipped.push_back(SkippedFrom(passedOver[nextPassedOver++]));
    }
    return true;
}

}  // namespace

void OpenFolder(StreamCatalogue& catalogue, ScanHost& host, const std::string& path,
                std::size_t readBlockBytes) {
    if (catalogue.ScanRunning()) {
        return;
    }
    host.SetStatusText("");
    catalogue.ResetFolder(path);
    host.ClearRows();
    host.Repaint();
    const StreamCatalogue::RunningScan running(catalogue);
    const std::string folderName = FolderName(path);
    host.SetStatusText(folderName);
    const platform::FolderTree tree(path, [&host] {
        host.ProcessMessages();
        return !host.CloseRequested();
    });
    if (tree.Stopped()) {
        return;
    }
    std::vector<SkippedFile> skipped;
    try {
        if (!ScanFiles(catalogue, host, tree, readBlockBytes, skipped)) {
            return;
        }
    } catch (...) {
        // As for one file: a scan that fails as a whole lists nothing.
        host.ClearRows();
        catalogue.ClearStreams();
        host.SetProgressPosition(ScanProgress::kMinimum);
        throw;
    }
    if (skipped.empty()) {
        host.SetStatusText(folderName);
    } else {
        host.SetStatusText(SkippedSummary(skipped));
        host.SetStatusHint(SkippedList(skipped));
    }
    host.ShowMessage("Founded *.asf: " + std::to_string(catalogue.StreamCount()), "Information",
                     platform::MessageBoxIcon::Information);
    host.SetProgressPosition(ScanProgress::kMinimum);
}

}  // namespace catalogue
