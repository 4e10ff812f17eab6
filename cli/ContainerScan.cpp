#include "cli/ContainerScan.h"

#include <utility>

#include "catalogue/RowName.h"
#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"

namespace cli {

ContainerScan::ContainerScan(const std::string& path) : reader_(path) {}

std::optional<catalogue::FoundStream> ContainerScan::Next() {
    std::optional<catalogue::FoundStream> stream = std::exchange(waiting_, std::nullopt);
    if (!stream) {
        stream = reader_.Finder().TakeStream();
    }
    if (!stream && !reader_.Done()) {
        reader_.ReadBlock();
        stream = reader_.Finder().TakeStream();
    }
    if (stream) {
        ++taken_;
    }
    return stream;
}

bool ContainerScan::Ended() {
    if (!reader_.Done()) {
        return false;
    }
    // Read to its end: the streams that the finder still holds are the last ones.
    if (!waiting_) {
        waiting_ = reader_.Finder().TakeStream();
    }
    return !waiting_;
}

ScannedRows::ScannedRows(const std::string& path)
    : scan_(path), fileName_(platform::ExtractFileName(path)) {}

bool ScannedRows::Next(convert::BatchRow& row) {
    if (ended_) {
        return false;
    }
    try {
        if (const std::optional<catalogue::FoundStream> stream = scan_.Next()) {
            row = {catalogue::RowName(fileName_, scan_.Taken() - 1), stream->start, stream->end};
            return true;
        }
        ended_ = scan_.Ended();
    } catch (const platform::Error& error) {
        failure_ = error.what();
        ended_ = true;
    }
    return false;
}

}  // namespace cli
