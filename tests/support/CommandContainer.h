#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/StreamCatalogue.h"
#include "tests/support/FileContents.h"

namespace testsupport {

// A stream as the scanner finds it: the "SCHl" start block through the 5-byte end pattern.
inline std::string Stream(const std::string& body) {
    return "SCHl" + std::string("\x10\0\0\0", 4) + body + "SCEl\x08";
}

// A container file of filler and streams, and the catalogue that a scan of it gives.
struct Container {
    std::string path;
    std::string bytes;
    catalogue::StreamCatalogue catalogue;

    std::string StreamBytes(std::int32_t index) const {
        const std::int64_t start = catalogue.StreamStarts().at(static_cast<std::size_t>(index));
        const std::int64_t end = catalogue.StreamEnds().at(static_cast<std::size_t>(index));
        return bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    }
};

// Lays out filler, stream, filler, stream, ...; the last stream closes the file.
inline Container MakeContainer(const std::string& path, const std::vector<std::string>& bodies) {
    Container container;
    container.path = path;
    container.catalogue.Reset(path);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        container.bytes += std::string(17 + 5 * i, static_cast<char>('a' + i));
        const auto start = static_cast<std::int64_t>(container.bytes.size());
        container.bytes += Stream(bodies[i]);
        container.catalogue.Add(start, static_cast<std::int64_t>(container.bytes.size()));
    }
    WriteFile(path, container.bytes);
    return container;
}

}  // namespace testsupport
