#include "convert/Extraction.h"

#include <fcntl.h>

#include <cerrno>
#include <vector>

#include "platform/files/Errors.h"
#include "platform/files/FileFaultSeam.h"
#include "platform/files/FileHandle.h"
#include "platform/files/RangeCopy.h"
#include "platform/system/ExclusiveOpen.h"

namespace convert {

namespace {

// Creates target, or empties it, for writing; the fault seam may refuse it as the system would.
platform::FileHandle CreateOrEmpty(const std::string& target) {
    if (const int injected = platform::OpenErrorFor(target)) {
        throw platform::FileCreateError(target, injected);
    }
    platform::FileHandle file(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
    if (file.Get() < 0) {
        throw platform::FileCreateError(target, errno);
    }
    return file;
}

}  // namespace

void ExtractStream(const catalogue::StreamCatalogue& catalogue, std::int32_t index,
                   const std::string& target) {
    // A row that has no entry in the catalogue has no bytes to copy.
    if (index < 0 || index >= catalogue.StreamCount()) {
        throw platform::StreamReadError();
    }
    const auto entry = static_cast<std::size_t>(index);
    const std::int64_t start = catalogue.StreamStarts()[entry];
    const std::int64_t end = catalogue.StreamEnds()[entry];

    // The file of the row: the container, or one of the folder's files.
    const std::string path = catalogue.ContainerPathOf(index);
    const platform::FileHandle container = platform::OpenForReading(path);
    std::vector<std::uint8_t> buffer(platform::kCopyBufferBytes);
    platform::RangeCopy copy(container, start, end, buffer, nullptr, platform::ReadLimitFor(path),
                             platform::WriteLimitFor(target));
    const bool data = copy.ReadPiece();

    // A converter that still reads the previous stream from target would read a mix of two
    // streams if target were rewritten under it; refuse as the desktop platform refuses to
    // create a file that another program holds open.
    if (platform::IsOpenElsewhere(target)) {
        throw platform::FileCreateError(target, EBUSY);
    }
    platform::FileHandle out = CreateOrEmpty(target);
    for (bool more = data; more; more = copy.ReadPiece()) {
        copy.WritePiece(out);
    }
    copy.Finish(out);
    // Some file systems report a failed write only when the file is closed.
    if (!out.Close()) {
        throw platform::StreamWriteError(errno);
    }
}

}  // namespace convert
