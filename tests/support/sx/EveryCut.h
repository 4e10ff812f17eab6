#pragma once

// The converter on a stream cut at every length: past its header, a cut stream never fails
// outright, never loses a sample that a shorter cut kept, and what it keeps is the start of the
// decode of the whole stream.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct EveryCutFindings {
    // The first cut that breaks the rule and how, or empty when every cut keeps it.
    std::string problem;
    // The frames that the longest cut, the whole stream, gave.
    std::uint64_t frames = 0;
};

// Decodes the first length bytes of stream for every length from `from` to its size.
EveryCutFindings CutAtEveryLength(const std::vector<std::uint8_t>& stream, std::size_t from);

}  // namespace testsupport
