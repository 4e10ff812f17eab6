#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

// The bytes of a string literal, zero bytes included, without its terminating zero.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

// One stream as listed: its start and its exclusive end.
struct Span {
    std::int64_t start;
    std::int64_t end;
    bool operator==(const Span&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Span& span) {
    return out << "[" << span.start << ", " << span.end << ")";
}

// Builds a container in memory and remembers where the streams it put in begin and end.
class ContainerBuilder {
  public:
    // count bytes of fill, which must not complete a marker with its neighbours.
    ContainerBuilder& Gap(std::size_t count, char fill = '\0') {
        bytes.append(count, fill);
        return *this;
    }
    // Bytes taken as they are; any markers in them are not expected as streams.
    ContainerBuilder& Raw(const std::string& raw) {
        bytes += raw;
        return *this;
    }
    // "SCHl", body zero bytes, then "SCEl" and 0x08.
    ContainerBuilder& Stream(std::size_t body) { return StreamWithBody(std::string(body, '\0')); }
    // "SCHl", the body as given, then "SCEl" and 0x08. The body must hold no end pattern.
    ContainerBuilder& StreamWithBody(const std::string& body) {
        const auto start = static_cast<std::int64_t>(bytes.size());
        bytes += "SCHl" + body + Bytes("SCEl\x08");
        expected_.push_back({start, static_cast<std::int64_t>(bytes.size())});
        return *this;
    }
    // A start marker and body bytes with no end pattern: it must run to the end of the file,
    // so nothing but fill may follow it.
    ContainerBuilder& TruncatedStream(std::size_t body) {
        truncatedStart_ = static_cast<std::int64_t>(bytes.size());
        bytes += "SCHl";
        bytes.append(body, '\0');
        return *this;
    }
    // The streams a correct scan lists.
    std::vector<Span> Expected() const {
        std::vector<Span> spans = expected_;
        if (truncatedStart_ >= 0) {
            spans.push_back({truncatedStart_, static_cast<std::int64_t>(bytes.size())});
        }
        return spans;
    }

    std::string bytes;

  private:
    std::vector<Span> expected_;
    std::int64_t truncatedStart_ = -1;
};

}  // namespace testsupport
