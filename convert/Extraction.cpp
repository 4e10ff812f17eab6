#include "convert/Extraction.h"

#include <cerrno>

#include "platform/files/Errors.h"
#include "platform/files/Streams.h"
#include "platform/system/ExclusiveOpen.h"

namespace convert {

void ExtractStream(const catalogue::StreamCatalogue& catalogue, std::int32_t index,
                   const std::string& target) {
    // A row that has no entry in the catalogue has no bytes to copy.
    if (index < 0 || index >= catalogue.StreamCount()) {
        throw platform::StreamReadError();
    }
    const auto entry = static_cast<std::size_t>(index);
    const std::int64_t start = catalogue.StreamStarts()[entry];
    const std::int64_t length = catalogue.StreamEnds()[entry] - start;

    platform::MemoryStream stream;
    stream.LoadRangeFromFile(catalogue.ContainerPath(), start, length);

    // A converter that still reads the previous stream from target would read a mix of two
    // streams if target were rewritten under it; refuse as the desktop platform refuses to
    // create a file that another program holds open.
    if (platform::IsOpenElsewhere(target)) {
        throw platform::FileCreateError(target, EBUSY);
    }
    stream.SaveToFile(target);
}

}  // namespace convert
