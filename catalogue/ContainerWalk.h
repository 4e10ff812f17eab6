#pragma once

#include <cstdint>

namespace catalogue {

// The window passes of a scan: the rhythm in which the Open File command lists the streams, with
// progress and pumps between the steps of each pass. Each pass covers the next kScanChunkSize
// bytes from the read position P and lists the next stream when its start marker lies wholly
// below the window's end: inside the window, or, for a language track that begins inside a
// stream listed before it, behind P. The caller drives it, taking the streams from a
// StreamFinder in the order of their starts:
//
//   while (!walk.Done() || finder.HoldsStreams()) {
//       windowStart = walk.Position();
//       walk.ReadWindow();
//       stream = finder.TakeStreamBelow(walk.Position());
//       if (!stream) { if (!walk.MovePastEmptyWindow()) break; continue; }
//       walk.MoveTo(max(windowStart, stream->end));
//   }
//
// A window without a start marker is followed by one that overlaps it by three bytes, so a
// marker that crosses a window's end is found in the next, and the passes cover the whole file.
class ContainerWalk {
  public:
    explicit ContainerWalk(std::int64_t containerSize) : size_(containerSize) {}

    // True once the read position has reached the end of the container.
    bool Done() const { return position_ >= size_; }

    // The read position P: the container offset where the next window begins.
    std::int64_t Position() const { return position_; }

    // Where the next window ends: kScanChunkSize bytes after P, or the end of the container.
    std::int64_t NextWindowEnd() const;

    // Takes the next window, and advances P past it.
    void ReadWindow() { position_ = NextWindowEnd(); }

    // After a window without a start marker: false when that window reached the end of the
    // container (the walk is over); otherwise moves P back so that the next window overlaps
    // this one by three bytes, and says true.
    bool MovePastEmptyWindow();

    // Sets P; the next window begins there.
    void MoveTo(std::int64_t position) { position_ = position; }

  private:
    std::int64_t size_;
    std::int64_t position_ = 0;
};

}  // namespace catalogue
