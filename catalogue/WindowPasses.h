#pragma once

#include <cstdint>
#include <string>

#include "catalogue/ContainerReader.h"
#include "catalogue/ScanHost.h"
#include "catalogue/ScanProgress.h"
#include "catalogue/StreamCatalogue.h"
#include "platform/files/Errors.h"

namespace catalogue {

// The list would hold more rows than it can count: a failure of the whole scan, not of one file.
class TooManyStreamsError : public platform::Error {
  public:
    explicit TooManyStreamsError(const StreamCatalogue& catalogue);
};

// Where the streams of one container go: the catalogue and the host's list, rows named after
// rowPrefix (the container's file name, or its path below the folder), numbered from the
// catalogue's firstRow; and where the progress stands, progressBase bytes of earlier files plus
// the read position, which stays within the progressSpan bytes counted for this file.
struct PassTarget {
    StreamCatalogue& catalogue;
    ScanHost& host;
    const std::string& rowPrefix;
    std::int32_t firstRow = 0;
    const ScanProgress& progress;
    std::int64_t progressBase = 0;
    std::int64_t progressSpan = 0;
    // A close request ends the passes at the next pump point (the scan of a folder); otherwise
    // they run to their end whatever is asked at a pump.
    bool endOnClose = false;
};

// Lists the streams of the container that reader reads, its first block read already, in window
// passes, each with its progress steps and its two pump points, while the reader reads ahead as
// far as the next pass needs. Each stream is recorded whole, start and end together, so the
// catalogue is consistent at every pump point: every listed row has both entries. False when a
// close request ended the passes (endOnClose), true when the container is listed. Throws what
// the reader throws, and TooManyStreamsError.
bool ListInWindowPasses(const PassTarget& target, ContainerReader& reader);

}  // namespace catalogue
