#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "catalogue/StreamFinder.h"
#include "platform/files/SequentialFile.h"

namespace catalogue {

// The size of the blocks in which a container is read, unless its reader is given another:
// small enough to stay in the processor's cache between the read that fills a block and the
// search that looks at it, large enough that the calls to the system cost little.
inline constexpr std::size_t kReadBlockBytes = 256 * 1024;

// Reads a container once, block by block from its first byte to the size it had when it was
// opened, and finds its streams as the blocks arrive. It holds one block at a time, so the
// memory it needs does not grow with the container. Holes of a sparse file are passed over:
// they hold zeros only, which are part of no marker.
class ContainerReader {
  public:
    // Opens the container. A named pipe, a device, a socket or anything else that is not a
    // regular file is refused before it is opened or read (RefuseUnscannableFile): such a file
    // may never end, or block its reader. Throws platform::Error for that, and
    // platform::FileOpenError. Reads blocks of blockBytes bytes (at least 1), so that their
    // borders may fall anywhere.
    explicit ContainerReader(const std::string& path, std::size_t blockBytes = kReadBlockBytes);

    // The container's size when it was opened; bytes added later are not read.
    std::int64_t Size() const { return file_.Size(); }
    // True once every byte up to Size() has been read.
    bool Done() const { return file_.AtEnd(); }

    // Reads the next block, or passes over the next hole, and finds the streams in it; after
    // the last one the stream that still waits for its end runs to Size(). Does nothing once
    // Done(). Throws platform::StreamReadError when a read fails or the file has become shorter.
    void ReadBlock();

    // The streams found so far wait here.
    StreamFinder& Finder() { return finder_; }

    // The container as it was opened, for reading the streams' bytes from the very file that
    // the scan reads.
    const platform::FileHandle& File() const { return file_.Handle(); }

  private:
    platform::SequentialFile file_;
    StreamFinder finder_;
    std::size_t blockBytes_;
    struct FreeBlock {
        void operator()(std::uint8_t* block) const;
    };
    // Room for a block at kBlockOffset, and before it the last bytes of the block before.
    std::unique_ptr<std::uint8_t[], FreeBlock> buffer_;
    std::size_t overlap_ = 0;
};

// Why a file of this kind is not scanned, naming the kind (a named pipe, a device, a socket);
// empty for a regular file, a directory or nothing at all.
std::string UnscannableReason(platform::FileKind kind);

// Throws the refusal of a file of this kind, which names the path and the kind (a named pipe, a
// device, a socket), for anything but a regular file, a directory or nothing at all (which the
// open reports itself).
void RefuseUnscannableFile(const std::string& path, platform::FileKind kind);

}  // namespace catalogue
