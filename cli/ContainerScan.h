#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/ContainerReader.h"
#include "cli/ScanPaths.h"
#include "convert/BatchConversion.h"

namespace cli {

// The streams of a container, found as the scan reads it, one block at a time, so that a caller
// acts on each stream as soon as it is found and can look at other things (a stop request, its
// converters) between blocks. Nothing is kept per stream.
//
//   ContainerScan scan(path);
//   while (!scan.Ended()) {
//       if (const auto stream = scan.Next()) { ... }  // index scan.Taken() - 1
//   }
class ContainerScan {
  public:
    // Opens the container. Throws platform::Error as catalogue::ContainerReader does.
    explicit ContainerScan(const std::string& path);

    // The next stream: one found already, or one that reading one more block completes. Nothing
    // when that block completed none (ask again) or once Ended(). Throws platform::Error when a
    // read fails.
    std::optional<catalogue::FoundStream> Next();
    // True once the container is read to its end and every stream taken.
    bool Ended();
    // How many streams have been taken: the index of the next one.
    std::int64_t Taken() const { return taken_; }
    // The container as the scan opened it, for reading the streams' bytes from the same file.
    const platform::FileHandle& File() const { return reader_.File(); }

  private:
    catalogue::ContainerReader reader_;
    // A stream taken from the finder to tell whether any is left, given by the next Next.
    std::optional<catalogue::FoundStream> waiting_;
    std::int64_t taken_ = 0;
};

// The rows of a batch as a scan finds them, named as the player names its rows, from the
// containers of several path arguments one after another (see ScanPaths): the rows of a file
// found in a folder name the file as their container and its path below the folder. A file of a
// folder that cannot be read, or that the walk passed over, ends none of the rows: it is kept
// for TakeSkipped, for the caller to tell as it goes. A file argument that fails ends the rows
// there, and Failure() tells why (FailedPath() names it), for the caller to report once the
// streams found before have been converted.
class ScannedRows final : public convert::BatchRowSource {
  public:
    // The rows of the containers that paths name (see LookAtPaths).
    explicit ScannedRows(ScanPaths paths);
    bool Next(convert::BatchRow& row) override;
    bool Ended() const override { return ended_; }
    const std::string& Failure() const { return failure_; }
    const std::string& FailedPath() const { return failedPath_; }
    // The lines that tell the files skipped since the last call (SkippedLine).
    std::vector<std::string> TakeSkipped();
    bool Skipped() const { return skippedAny_; }

  private:
    // Opens the next container; false when none is left.
    bool OpenNext();

    ScanPaths paths_;
    ScanPaths::Item item_;
    std::optional<ContainerScan> scan_;
    std::shared_ptr<const std::string> container_;
    bool ended_ = false;
    std::string failure_;
    std::string failedPath_;
    std::vector<std::string> skipped_;
    bool skippedAny_ = false;
};

}  // namespace cli
