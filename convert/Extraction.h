#pragma once

#include <cstdint>
#include <string>

#include "catalogue/StreamCatalogue.h"

namespace convert {

// Copies stream index of the catalogue, unchanged, from its container (ContainerPathOf(index): the
// container, or the file of a folder that holds it) into target: the bytes from
// StreamStarts()[index] up to, not including, StreamEnds()[index]. Only that range is read
// from the container, which is read afresh on every call, piece by piece: the stream is never held
// in memory whole, and where the container has holes (a sparse file), the target gets holes too.
//
// Throws platform::FileOpenError (container), platform::StreamReadError (the range runs past
// the container's end, a read fails, or the catalogue has no such stream),
// platform::FileCreateError (target cannot be created, or another program still has it open)
// and platform::StreamWriteError (a write fell short). Target is touched only once the range is
// known to lie in the container and its first piece is read, so that every failure up to then
// leaves it as it was; one after (a short write, a read failure past the first piece of a long
// stream) leaves it partly written.
void ExtractStream(const catalogue::StreamCatalogue& catalogue, std::int32_t index,
                   const std::string& target);

}  // namespace convert
