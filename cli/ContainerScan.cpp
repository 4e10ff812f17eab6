/*
 * Turns a ContainerReader's block-by-block reading into one stream at a time. Next gives a stream
 * that Ended held back, then one the finder already holds, then reads one more block to try for
 * one. Ended looks into the finder after the last block and keeps what it finds in waiting_.
 * ScannedRows walks ScanPaths, opening each container with a ContainerScan and naming its rows by
 * prefix and index. Failures of files found in a folder become skipped lines, while a failure of a
 * path argument ends the rows with Failure set.
 */
#include "cli/ContainerScan.h"

#include <utility>

#include "catalogue/RowName.h"
#include "platform/files/Errors.h"

namespace cli {

ContainerScan::ContainerScan(const std::string& path) : reader_(path) {}

std::optional<catalogue::FoundStream> ContainerScan::Next() {
    // The held-back stream goes first and is cleared by the exchange, so a stream taken by Ended
    // is given exactly once and in order.
    std::optional<catalogue::FoundStream> stream = std::exchange(waiting_, std::nullopt);
    if (!stream) {
        stream = reader_.Finder().TakeStream();
    }
    // At most one block per call, so Next can return nothing before the end; callers loop on
    // Ended.
    if (!stream && !reader_.Done()) {
        reader_.ReadBlock();
        stream = reader_.Finder().TakeStream();
    }
    if (stream) {
        // Counted only when a stream is given, so Taken() - 1 is its index: the first stream
        // leaves taken_ at 1 and has index 0.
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
        // Taking only when nothing waits lets Ended be called repeatedly without dropping a
        // stream.
        waiting_ = reader_.Finder().TakeStream();
    }
    return !waiting_;
}

ScannedRows::ScannedRows(ScanPaths paths) : paths_(std::move(paths)) {}

bool ScannedRows::OpenNext() {
    // The last container's scan is dropped first, so a failed open leaves scan_ empty.
    scan_.reset();
    while (paths_.Next(item_)) {
        if (item_.skipped) {
            skipped_.push_back(SkippedLine(item_.path, *item_.skipped));
            skippedAny_ = true;
            continue;
        }
        try {
            scan_.emplace(item_.path);
        } catch (const platform::Error& error) {
            // A path argument's failure goes to Next's outer handler, which ends the rows.
            if (!item_.inFolder) {
                throw;
            }
            skipped_.push_back(SkippedLine(item_.path, FailureAfter(error, 0)));
            skippedAny_ = true;
            continue;
        }
        // One shared string per container serves all of its rows.
        container_ = std::make_shared<const std::string>(item_.path);
        return true;
    }
    return false;
}

bool ScannedRows::Next(convert::BatchRow& row) {
    if (ended_) {
        return false;
    }
    try {
        if (!scan_ && !OpenNext()) {
            ended_ = true;
            return false;
        }
        try {
            if (const std::optional<catalogue::FoundStream> stream = scan_->Next()) {
                row = {catalogue::RowName(item_.rowPrefix, scan_->Taken() - 1), stream->start,
                       stream->end, container_};
                return true;
            }
            // With no stream, the block completed none or the file is finished; either way false
            // is returned with Ended() still false, so the caller asks again.
            if (scan_->Ended()) {
                scan_.reset();
            }
        } catch (const platform::Error& error) {
            if (!item_.inFolder) {
                throw;
            }
            skipped_.push_back(SkippedLine(item_.path, FailureAfter(error, scan_->Taken())));
            skippedAny_ = true;
            scan_.reset();
        }
    } catch (const platform::Error& error) {
        failure_ = error.what();
        failedPath_ = item_.path;
        ended_ = true;
    }
    return false;
}

std::vector<std::string> ScannedRows::TakeSkipped() {
    std::vector<std::string> lines;
    // The swap leaves skipped_ empty for the lines of the next call.
    lines.swap(skipped_);
    return lines;
}

}  // namespace cli
