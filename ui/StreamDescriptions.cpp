#include "ui/StreamDescriptions.h"

#include "convert/StreamDetails.h"

namespace ui {

const std::string& StreamDescriptions::Of(const catalogue::StreamCatalogue& catalogue,
                                          std::int32_t row) {
    if (const auto kept = kept_.find(row); kept != kept_.end()) {
        return kept->second;
    }
    const auto index = static_cast<std::size_t>(row);
    std::string description = convert::DescribeStream(
        convert::ReadStreamDetails(catalogue.ContainerPathOf(row),
                                   static_cast<std::uint64_t>(catalogue.StreamStarts().at(index)),
                                   static_cast<std::uint64_t>(catalogue.StreamEnds().at(index))));
    // A user who hovers over row after row of a large list would otherwise keep them all.
    if (kept_.size() >= kKeptRows) {
        kept_.clear();
    }
    return kept_.emplace(row, std::move(description)).first->second;
}

}  // namespace ui
