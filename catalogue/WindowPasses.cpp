#include "catalogue/WindowPasses.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "catalogue/ContainerWalk.h"
#include "catalogue/RowName.h"

namespace catalogue {
namespace {

// Lists a stream in the catalogue and as a row.
void Record(const PassTarget& target, const FoundStream& stream) {
    const std::int32_t index = target.catalogue.StreamCount();
    // The counts are those of the list's rows, which the window can only count this far; the
    // catalogue would need 32 GiB of memory before it came to this.
    if (index == std::numeric_limits<std::int32_t>::max()) {
        throw TooManyStreamsError(target.catalogue);
    }
    target.catalogue.Add(stream.start, stream.end);
    target.host.AddRow(RowName(target.rowPrefix, index - target.firstRow));
}

}  // namespace

TooManyStreamsError::TooManyStreamsError(const StreamCatalogue& catalogue)
    : platform::Error(std::string("Cannot scan ") + (catalogue.HoldsFolder() ? "folder" : "file") +
                      " \"" + catalogue.ContainerPath() + "\": it holds more than " +
                      std::to_string(std::numeric_limits<std::int32_t>::max()) + " streams") {}

bool ListInWindowPasses(const PassTarget& target, ContainerReader& reader) {
    ScanHost& host = target.host;
    const auto pump = [&] {
        host.ProcessMessages();
        return !(target.endOnClose && host.CloseRequested());
    };
    const auto showPosition = [&](std::int64_t position) {
        host.SetProgressPosition(target.progress.At(
            target.progressBase + std::clamp<std::int64_t>(position, 0, target.progressSpan)));
    };
    StreamFinder& finder = reader.Finder();
    ContainerWalk walk(reader.Size());
    // Tracks that run to the end of the container take the walk there before the streams and
    // tracks that begin inside them are listed: those come in passes of their own.
    while (!walk.Done() || finder.HoldsStreams()) {
        if (walk.NextWindowEnd() > finder.Settled()) {
            // The next pass needs bytes not read yet, maybe far ahead for a long stream: the
            // window stays alive while they are read.
            if (!pump()) {
                return false;
            }
            reader.ReadBlock();
            continue;
        }
        const std::int64_t windowStart = walk.Position();
        showPosition(windowStart);
        walk.ReadWindow();
        if (!pump()) {
            return false;
        }
        showPosition(walk.Position());
        const std::optional<FoundStream> stream = finder.TakeStreamBelow(walk.Position());
        if (!pump()) {
            return false;
        }
        if (!stream) {
            if (!walk.MovePastEmptyWindow()) {
                break;
            }
            continue;
        }
        Record(target, *stream);
        // A language track may begin before the window, inside a stream listed before it, and
        // end before it too: the next pass then begins where this one did.
        walk.MoveTo(std::max(windowStart, stream->end));
    }
    return true;
}

}  // namespace catalogue
