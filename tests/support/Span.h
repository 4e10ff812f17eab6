#pragma once

#include <cstdint>
#include <ostream>

namespace testsupport {

// One stream as listed: its start and its exclusive end.
struct Span {
    std::int64_t start;
    std::int64_t end;
    bool operator==(const Span&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Span& span) {
    return out << "[" << span.start << ", " << span.end << ")";
}

}  // namespace testsupport
