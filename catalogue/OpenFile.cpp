#include "catalogue/OpenFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <span>
#include <string>
#include <vector>

#include "catalogue/ContainerWalk.h"
#include "catalogue/StreamFinder.h"
#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"
#include "platform/files/MessageBoxFlags.h"
#include "platform/files/Streams.h"

namespace catalogue {
namespace {

constexpr std::int32_t kProgressMinimum = 1;

// One scan at a time: the window pumps its events during a scan, and a second Open File run
// from there would share the one catalogue and the one list with the running scan.
bool scanRunning = false;

class RunningScan {
  public:
    RunningScan() { scanRunning = true; }
    ~RunningScan() { scanRunning = false; }
    RunningScan(const RunningScan&) = delete;
    RunningScan& operator=(const RunningScan&) = delete;
};

void ThrowIfTooLarge(const std::string& path, std::int64_t size) {
    if (size > kMaxContainerBytes) {
        throw platform::Error("Cannot scan file \"" + path + "\": it holds " +
                              std::to_string(size) + " bytes, more than the 2 GiB limit of " +
                              std::to_string(kMaxContainerBytes) + " bytes");
    }
}

// Loads the container and finds its streams while it arrives, each block while it is still in
// the cache; the bytes themselves are not needed afterwards.
std::vector<FoundStream> FindStreamsInContainer(const std::string& path,
                                                std::int64_t& containerSize) {
    // Refused before loading, so that a huge file costs neither the time nor the memory.
    ThrowIfTooLarge(path, platform::FileSizeOf(path));
    StreamFinder finder;
    platform::MemoryStream container;
    container.LoadFromFile(path, [&](std::span<const std::uint8_t> loaded) {
        // The file may have grown since the look at its size.
        ThrowIfTooLarge(path, static_cast<std::int64_t>(loaded.size()));
        finder.Advance(loaded);
    });
    containerSize = container.Size();
    finder.Finish(containerSize);
    return finder.Streams();
}

void RecordStart(StreamCatalogue& catalogue, ScanHost& host, const std::string& fileName,
                 std::int32_t start) {
    const std::int32_t index = catalogue.StreamCount;
    catalogue.StreamStarts.resize(static_cast<std::size_t>(index) + 1);
    catalogue.StreamStarts[static_cast<std::size_t>(index)] = start;
    host.AddRow(fileName + std::to_string(index + 1) + ".asf");
    catalogue.StreamCount = index + 1;
}

void RecordEnd(StreamCatalogue& catalogue, std::int32_t end) {
    const std::int32_t index = catalogue.EndCount;
    catalogue.StreamEnds.resize(static_cast<std::size_t>(index) + 1);
    catalogue.StreamEnds[static_cast<std::size_t>(index)] = end;
    catalogue.EndCount = index + 1;
}

// What Open File does with the chosen path before it looks at the file; the status text has
// been cleared already.
void ResetFor(StreamCatalogue& catalogue, ScanHost& host, const std::string& path) {
    catalogue.ContainerPath = path;
    host.ClearRows();
    catalogue.StreamCount = 0;
    catalogue.EndCount = 0;
    host.Repaint();
}

void ScanNamedContainer(StreamCatalogue& catalogue, ScanHost& host) {
    host.SetStatusText(platform::ExtractFileName(catalogue.ContainerPath));
    ScanContainer(catalogue, host);
}

}  // namespace

void OpenFile(StreamCatalogue& catalogue, ScanHost& host) {
    if (scanRunning) {
        return;
    }
    host.SetDialogFilter("*.*|*.*");
    if (!host.ExecuteDialog()) {
        return;
    }
    host.SetStatusText("");
    ResetFor(catalogue, host, host.DialogFileName());
    if (!platform::FileExists(catalogue.ContainerPath)) {
        return;
    }
    ScanNamedContainer(catalogue, host);
}

void OpenContainer(StreamCatalogue& catalogue, ScanHost& host, const std::string& path) {
    if (scanRunning) {
        return;
    }
    host.SetStatusText("");
    ResetFor(catalogue, host, path);
    if (!platform::FileExists(path)) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            throw platform::FileOpenError(path, errno);
        }
        if (S_ISDIR(info.st_mode)) {
            throw platform::FileOpenError(path, EISDIR);
        }
        // A pipe or a device: reading it might never end.
        throw platform::Error("Cannot open file \"" + path + "\". Not a regular file");
    }
    ScanNamedContainer(catalogue, host);
}

void ScanContainer(StreamCatalogue& catalogue, ScanHost& host) {
    if (scanRunning) {
        return;
    }
    RunningScan running;
    const std::string fileName = platform::ExtractFileName(catalogue.ContainerPath);
    std::int64_t size = 0;
    const std::vector<FoundStream> streams = FindStreamsInContainer(catalogue.ContainerPath, size);

    // An empty file keeps a range of one, so that it is listed as holding no stream rather
    // than refused by the progress indicator.
    host.SetProgressMin(kProgressMinimum);
    host.SetProgressMax(std::max(static_cast<std::int32_t>(size), kProgressMinimum));

    ContainerWalk walk(size, streams);
    // The catalogue is consistent at both pumps: every listed row has its start and its end.
    while (!walk.Done()) {
        host.SetProgressPosition(static_cast<std::int32_t>(walk.Position()));
        walk.ReadWindow();
        host.ProcessMessages();
        host.SetProgressPosition(static_cast<std::int32_t>(walk.Position()));
        const std::optional<FoundStream> stream = walk.TakeStreamInWindow();
        host.ProcessMessages();
        if (!stream) {
            if (!walk.MovePastEmptyWindow()) {
                break;
            }
            continue;
        }
        RecordStart(catalogue, host, fileName, stream->start);
        RecordEnd(catalogue, stream->end);
        walk.MoveTo(stream->end);
    }

    host.ShowMessage("Founded *.asf: " + std::to_string(catalogue.StreamCount), "Information",
                     platform::kMbIconInformation);
    host.SetProgressPosition(kProgressMinimum);
}

}  // namespace catalogue
