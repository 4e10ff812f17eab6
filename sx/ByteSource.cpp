/*
 * Turns a source's short reads into whole ones, and hands out bytes from memory in pieces no
 * larger than the chunk.
 */
#include "sx/ByteSource.h"

#include <algorithm>

namespace sx {

std::size_t ReadFully(ByteSource& source, std::uint8_t* dst, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const std::size_t got = source.Read(dst + done, size - done);
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

std::size_t MemorySource::Read(std::uint8_t* dst, std::size_t size) {
    // Example: size 10, chunk 4 and 6 bytes left give 4; at the end this gives 0.
    const std::size_t take = std::min({size, chunk_, bytes_.size() - pos_});
    std::copy_n(bytes_.data() + pos_, take, dst);
    pos_ += take;
    return take;
}

}  // namespace sx
