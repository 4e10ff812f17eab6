#include "catalogue/OpenFile.h"

#include <cerrno>
#include <string>

#include "catalogue/ContainerReader.h"
#include "catalogue/ScanProgress.h"
#include "catalogue/WindowPasses.h"
#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"
#include "platform/files/MessageBoxIcon.h"

namespace catalogue {
namespace {

// What Open File does with the chosen path before it looks at the file; the status text has
// been cleared already.
void ResetFor(StreamCatalogue& catalogue, ScanHost& host, const std::string& path) {
    catalogue.Reset(path);
    host.ClearRows();
    host.Repaint();
}

void ScanNamedContainer(StreamCatalogue& catalogue, ScanHost& host, std::size_t readBlockBytes) {
    host.SetStatusText(platform::ExtractFileName(catalogue.ContainerPath()));
    ScanContainer(catalogue, host, readBlockBytes);
}

}  // namespace

void OpenFile(StreamCatalogue& catalogue, ScanHost& host, std::size_t readBlockBytes) {
    if (catalogue.ScanRunning()) {
        return;
    }
    host.SetDialogFilter("*.*|*.*");
    if (!host.ExecuteDialog()) {
        return;
    }
    host.SetStatusText("");
    ResetFor(catalogue, host, host.DialogFileName());
    // Nothing there, or a directory, ends the command without a word; a pipe or a device is
    // refused by the scan with a message.
    const platform::FileKind kind = platform::KindOfFile(catalogue.ContainerPath());
    if (kind == platform::FileKind::Unknown || kind == platform::FileKind::Directory) {
        return;
    }
    ScanNamedContainer(catalogue, host, readBlockBytes);
}

void OpenContainer(StreamCatalogue& catalogue, ScanHost& host, const std::string& path) {
    if (catalogue.ScanRunning()) {
        return;
    }
    host.SetStatusText("");
    ResetFor(catalogue, host, path);
    if (!platform::FileExists(path)) {
        int error = 0;
        const platform::FileKind kind = platform::KindOfFile(path, &error);
        if (kind == platform::FileKind::Unknown) {
            throw platform::FileOpenError(path, error);
        }
        if (kind == platform::FileKind::Directory) {
            throw platform::FileOpenError(path, EISDIR);
        }
        // A pipe or a device: reading it might never end.
        RefuseUnscannableFile(path, kind);
    }
    ScanNamedContainer(catalogue, host, kReadBlockBytes);
}

void ScanContainer(StreamCatalogue& catalogue, ScanHost& host, std::size_t readBlockBytes) {
    if (catalogue.ScanRunning()) {
        return;
    }
    const StreamCatalogue::RunningScan running(catalogue);
    const std::string fileName = platform::ExtractFileName(catalogue.ContainerPath());
    ContainerReader reader(catalogue.ContainerPath(), readBlockBytes);
    // The first block is read before the progress range is set, so that a container that
    // cannot be read at all leaves the progress indicator as it was.
    reader.ReadBlock();
    const ScanProgress progress(reader.Size());
    host.SetProgressMin(ScanProgress::kMinimum);
    host.SetProgressMax(progress.Maximum());
    try {
        ListInWindowPasses({catalogue, host, fileName, 0, progress, 0, reader.Size(), false},
                           reader);
    } catch (...) {
        // A scan that fails part-way lists nothing, as one that fails before its first row:
        // the rows so far would stand for a file that could not be read.
        host.ClearRows();
        catalogue.ClearStreams();
        host.SetProgressPosition(ScanProgress::kMinimum);
        throw;
    }
    host.ShowMessage("Founded *.asf: " + std::to_string(catalogue.StreamCount()), "Information",
                     platform::MessageBoxIcon::Information);
    host.SetProgressPosition(ScanProgress::kMinimum);
}

}  // namespace catalogue
