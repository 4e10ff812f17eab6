#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "catalogue/StreamCatalogue.h"

namespace ui {

// The lines that describe the stream of a row (see convert::DescribeStream), read from the
// container when a row's are first wanted and kept for when they are wanted again. Nothing is
// read for rows nobody asks about, and at most kKeptRows are kept.
class StreamDescriptions {
  public:
    static constexpr std::size_t kKeptRows = 1000;

    // Throws what convert::ReadStreamDetails throws; a failure is not kept.
    const std::string& Of(const catalogue::StreamCatalogue& catalogue, std::int32_t row);

    // For a list that has been emptied or refilled.
    void Forget() { kept_.clear(); }

  private:
    std::unordered_map<std::int32_t, std::string> kept_;
};

}  // namespace ui
