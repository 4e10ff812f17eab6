#include "catalogue/StreamCatalogue.h"

#include <algorithm>

#include "catalogue/RowName.h"
#include "platform/files/FileRoutines.h"

namespace catalogue {

std::int32_t StreamCatalogue::FileOf(std::int32_t row) const {
    if (row < 0 || row >= StreamCount() || firstRows_.empty()) {
        return -1;
    }
    // The last file whose first row is not after row. A file's entry is kept only while it has
    // rows (or is the one being scanned, whose first row is the count), so the first rows rise.
    const auto after = std::upper_bound(firstRows_.begin(), firstRows_.end(), row);
    return static_cast<std::int32_t>(after - firstRows_.begin()) - 1;
}

std::string_view StreamCatalogue::FileName(std::int32_t file) const {
    const std::size_t index = FileIndex(file);
    const std::uint64_t begin = index == 0 ? 0 : nameEnds_[index - 1];
    return std::string_view(names_).substr(begin, nameEnds_[index] - begin);
}

std::string StreamCatalogue::FilePath(std::int32_t file) const {
    if (!folder_) {
        return containerPath_;
    }
    std::string path = platform::WithTrailingSlash(containerPath_);
    path += FileName(file);
    return path;
}

std::string StreamCatalogue::ContainerPathOf(std::int32_t row) const {
    const std::int32_t file = FileOf(row);
    return file < 0 ? containerPath_ : FilePath(file);
}

std::string StreamCatalogue::RowText(std::int32_t row) const {
    const std::int32_t file = FileOf(row);
    if (file < 0) {
        return {};
    }
    std::string text;
    AppendRowName(text, std::string(FileName(file)), row - FirstRowOf(file));
    return text;
}

void StreamCatalogue::Reset(const std::string& containerPath) {
    ResetFolder(containerPath);
    folder_ = false;
    // The one file, whose name begins every row.
    names_ = platform::ExtractFileName(containerPath);
    firstRows_.push_back(0);
    nameEnds_.push_back(names_.size());
}

void StreamCatalogue::ResetFolder(const std::string& folderPath) {
    containerPath_ = folderPath;
    folder_ = true;
    // Fresh vectors: clearing would keep the memory of a long list.
    starts_ = std::vector<std::int64_t>();
    ends_ = std::vector<std::int64_t>();
    firstRows_ = std::vector<std::int32_t>();
    nameEnds_ = std::vector<std::uint64_t>();
    names_ = std::string();
}

void StreamCatalogue::BeginFile(std::string_view relativePath) {
    // The file before, when it got no stream, would only cost memory.
    if (!firstRows_.empty() && firstRows_.back() == StreamCount()) {
        firstRows_.pop_back();
        nameEnds_.pop_back();
        names_.resize(nameEnds_.empty() ? 0 : nameEnds_.back());
    }
    names_ += relativePath;
    try {
        firstRows_.push_back(StreamCount());
        nameEnds_.push_back(names_.size());
    } catch (...) {
        // Without memory for both, neither: the tables stay in step.
        firstRows_.resize(nameEnds_.size());
        names_.resize(nameEnds_.empty() ? 0 : nameEnds_.back());
        throw;
    }
}

void StreamCatalogue::Add(std::int64_t start, std::int64_t end) {
    starts_.push_back(start);
    // Should the second push fail for want of memory, the first is taken back: the counts stay
    // the same.
    try {
        ends_.push_back(end);
    } catch (...) {
        starts_.pop_back();
        throw;
    }
}

void StreamCatalogue::ClearStreams() {
    RemoveStreamsFrom(0);
}

void StreamCatalogue::RemoveStreamsFrom(std::int32_t row) {
    const auto kept = static_cast<std::size_t>(std::clamp(row, 0, StreamCount()));
    starts_.resize(kept);
    ends_.resize(kept);
    // A container's one file stays; a folder's files go with their rows.
    if (folder_) {
        while (!firstRows_.empty() && firstRows_.back() >= row) {
            firstRows_.pop_back();
            nameEnds_.pop_back();
        }
        names_.resize(nameEnds_.empty() ? 0 : nameEnds_.back());
    }
}

}  // namespace catalogue
