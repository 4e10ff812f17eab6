#include "catalogue/OpenFile.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <string>

#include "catalogue/ContainerReader.h"
#include "catalogue/ContainerWalk.h"
#include "catalogue/RowName.h"
#include "catalogue/ScanProgress.h"
#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"
#include "platform/files/MessageBoxIcon.h"

namespace catalogue {
namespace {

// Lists a stream in the catalogue and as a row.
void Record(StreamCatalogue& catalogue, ScanHost& host, const std::string& fileName,
            const FoundStream& stream) {
    const std::int32_t index = catalogue.StreamCount();
    // The counts are those of the list's rows, which the window can only count this far; the
    // catalogue would need 32 GiB of memory before it came to this.
    if (index == std::numeric_limits<std::int32_t>::max()) {
        throw platform::Error("Cannot scan file \"" + catalogue.ContainerPath() + "\": it holds " +
                              "more than " + std::to_string(index) + " streams");
    }
    catalogue.Add(stream.start, stream.end);
    host.AddRow(RowName(fileName, index));
}

// Lists the container's streams in window passes, each with its progress steps and its two pump
// points, while the reader reads ahead as far as the next pass needs. Each stream is recorded
// whole, start and end together, so the catalogue is consistent at every pump point: every
// listed row has both entries.
void ListInWindowPasses(StreamCatalogue& catalogue, ScanHost& host, ContainerReader& reader,
                        const ScanProgress& progress, const std::string& fileName) {
    StreamFinder& finder = reader.Finder();
    ContainerWalk walk(reader.Size());
    // Tracks that run to the end of the container take the walk there before the streams and
    // tracks that begin inside them are listed: those come in passes of their own.
    while (!walk.Done() || finder.HoldsStreams()) {
        if (walk.NextWindowEnd() > finder.Settled()) {
            // The next pass needs bytes not read yet, maybe far ahead for a long stream: the
            // window stays alive while they are read.
            host.ProcessMessages();
            reader.ReadBlock();
            continue;
        }
        const std::int64_t windowStart = walk.Position();
        host.SetProgressPosition(progress.At(windowStart));
        walk.ReadWindow();
        host.ProcessMessages();
        host.SetProgressPosition(progress.At(walk.Position()));
        const std::optional<FoundStream> stream = finder.TakeStreamBelow(walk.Position());
        host.ProcessMessages();
        if (!stream) {
            if (!walk.MovePastEmptyWindow()) {
                break;
            }
            continue;
        }
        Record(catalogue, host, fileName, *stream);
        // A language track may begin before the window, inside a stream listed before it, and
        // end before it too: the next pass then begins where this one did.
        walk.MoveTo(std::max(windowStart, stream->end));
    }
}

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
        ListInWindowPasses(catalogue, host, reader, progress, fileName);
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
