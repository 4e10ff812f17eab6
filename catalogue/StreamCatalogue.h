#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace catalogue {

// Which container is open and where each listed stream begins and ends: row i of the stream
// list and entry i here describe the same stream. A stream is added with its start and its end
// together, so that every entry has both. Offsets are 64-bit, so a container of any size can be
// listed; the counts are those of the list's rows.
class StreamCatalogue {
  public:
    const std::string& ContainerPath() const { return containerPath_; }
    // Where each stream begins: the offset of the "S" of its "SCHl".
    const std::vector<std::int64_t>& StreamStarts() const { return starts_; }
    // Where each stream ends: the offset just past the 0x08 of its end pattern.
    const std::vector<std::int64_t>& StreamEnds() const { return ends_; }
    std::int32_t StreamCount() const { return static_cast<std::int32_t>(starts_.size()); }
    // Always StreamCount(): no stream is listed without its end.
    std::int32_t EndCount() const { return static_cast<std::int32_t>(ends_.size()); }

    // Begins the catalogue of the container at containerPath, with no stream yet; the memory
    // of the streams listed before is given back.
    void Reset(const std::string& containerPath);
    // Lists one more stream. The counts are those of the list's rows, so the caller stops
    // before there are more than INT32_MAX.
    void Add(std::int64_t start, std::int64_t end);
    // Forgets every stream listed, and keeps the container.
    void ClearStreams();

    // True from the start of a scan into this catalogue to its end: the window pumps its
    // events meanwhile, and what runs from there can tell that the catalogue is still being
    // filled.
    bool ScanRunning() const { return scanRunning_; }

    // Marks the catalogue as being filled by a scan for the lifetime of this object.
    class RunningScan {
      public:
        explicit RunningScan(StreamCatalogue& catalogue) : catalogue_(catalogue) {
            catalogue_.scanRunning_ = true;
        }
        ~RunningScan() { catalogue_.scanRunning_ = false; }
        RunningScan(const RunningScan&) = delete;
        RunningScan& operator=(const RunningScan&) = delete;

      private:
        StreamCatalogue& catalogue_;
    };

  private:
    std::string containerPath_;
    std::vector<std::int64_t> starts_;
    std::vector<std::int64_t> ends_;
    bool scanRunning_ = false;
};

}  // namespace catalogue
