#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace catalogue {

// Which container or folder is open and where each listed stream begins and ends: row i of the
// stream list and entry i here describe the same stream. A stream is added with its start and its
// end together, so that every entry has both. Offsets are 64-bit, so a container of any size can
// be listed; the counts are those of the list's rows.
//
// The streams of a folder come from many files. The catalogue keeps a small table of those files
// (its name below the folder and the first row of each, in the order of the rows) and finds a
// row's file by a binary search of it, so that a row costs no more than with a single container:
// its two offsets. A file without streams is not kept.
class StreamCatalogue {
  public:
    // The container chosen by Open File, or the folder chosen by Open Folder.
    const std::string& ContainerPath() const { return containerPath_; }
    // Where each stream begins: the offset of the "S" of its "SCHl".
    const std::vector<std::int64_t>& StreamStarts() const { return starts_; }
    // Where each stream ends: the offset just past the 0x08 of its end pattern.
    const std::vector<std::int64_t>& StreamEnds() const { return ends_; }
    std::int32_t StreamCount() const { return static_cast<std::int32_t>(starts_.size()); }
    // Always StreamCount(): no stream is listed without its end.
    std::int32_t EndCount() const { return static_cast<std::int32_t>(ends_.size()); }

    // True when the catalogue lists a folder's files (ResetFolder), false for one container.
    bool HoldsFolder() const { return folder_; }
    // The files that the rows come from, in the order of the rows: one for a container (its file
    // name), those of a folder that hold streams.
    std::int32_t FileCount() const { return static_cast<std::int32_t>(firstRows_.size()); }
    // The file of row, an index below FileCount(); -1 for a row that is not listed.
    std::int32_t FileOf(std::int32_t row) const;
    // What the rows of file begin with: the container's file name, or the file's path below the
    // folder ("sub/music.big").
    std::string_view FileName(std::int32_t file) const;
    // The file's full path.
    std::string FilePath(std::int32_t file) const;
    std::int32_t FirstRowOf(std::int32_t file) const { return firstRows_[FileIndex(file)]; }
    // The full path of the file that holds row's stream (ContainerPath() for a row not listed).
    std::string ContainerPathOf(std::int32_t row) const;
    // Row's text: its file's name, the row's number within its file from 1, and ".asf".
    std::string RowText(std::int32_t row) const;

    // Begins the catalogue of the container at containerPath, with no stream yet; the memory
    // of the streams listed before is given back.
    void Reset(const std::string& containerPath);
    // Begins the catalogue of the folder at folderPath, with no file and no stream yet.
    void ResetFolder(const std::string& folderPath);
    // The streams added from now on come from the file of the folder at relativePath ("a.big",
    // "sub/b.big"). A file before it that got no stream is forgotten.
    void BeginFile(std::string_view relativePath);
    // Lists one more stream. The counts are those of the list's rows, so the caller stops
    // before there are more than INT32_MAX.
    void Add(std::int64_t start, std::int64_t end);
    // Forgets every stream listed (and, for a folder, its files), and keeps the container or
    // folder.
    void ClearStreams();
    // Forgets the streams from row on, for a file of a folder whose scan failed part-way.
    void RemoveStreamsFrom(std::int32_t row);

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
    std::size_t FileIndex(std::int32_t file) const { return static_cast<std::size_t>(file); }

    std::string containerPath_;
    std::vector<std::int64_t> starts_;
    std::vector<std::int64_t> ends_;
    bool folder_ = false;
    // The files: where each one's rows begin, and where its name ends in names_.
    std::vector<std::int32_t> firstRows_;
    std::vector<std::uint64_t> nameEnds_;
    std::string names_;
    bool scanRunning_ = false;
};

}  // namespace catalogue
