#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/Span.h"

namespace testsupport {

// The bytes of a string literal, zero bytes included, without its terminating zero.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

// Builds a container in memory and remembers where the streams and language tracks it put in
// begin and end.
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
    // "SCHl" of a stream whose end (StreamEnd) comes after other pieces, such as the blocks of
    // language tracks; with no StreamEnd it runs to the end of the file.
    ContainerBuilder& StreamStart() {
        open_[""] = static_cast<std::int64_t>(bytes.size());
        bytes += "SCHl";
        return *this;
    }
    // "SCEl" and 0x08: the end of the stream that StreamStart opened.
    ContainerBuilder& StreamEnd() { return Close("", Bytes("SCEl\x08")); }
    // A language track's header block: "SH", the two-letter code, and after it by default a size
    // field of 12 and "PT" with platform 0, so that it looks like a header. The track runs to the
    // next TrackEnd of its language, or to the end of the file.
    ContainerBuilder& TrackHeader(const std::string& code,
                                  const std::string& afterId = Bytes("\x0c\0\0\0PT\0\0")) {
        open_[code] = static_cast<std::int64_t>(bytes.size());
        bytes += "SH" + code + afterId;
        return *this;
    }
    // "SE", the code and 0x08: the end of the open track of that language.
    ContainerBuilder& TrackEnd(const std::string& code) {
        return Close(code, "SE" + code + Bytes("\x08"));
    }
    // The streams and tracks a correct scan lists, in the order of their starts.
    std::vector<Span> Expected() const {
        std::vector<Span> spans = expected_;
        const auto size = static_cast<std::int64_t>(bytes.size());
        if (truncatedStart_ >= 0) {
            spans.push_back({truncatedStart_, size});
        }
        for (const auto& [code, start] : open_) {
            spans.push_back({start, size});
        }
        std::sort(spans.begin(), spans.end(),
                  [](const Span& a, const Span& b) { return a.start < b.start; });
        return spans;
    }

    std::string bytes;

  private:
    ContainerBuilder& Close(const std::string& code, const std::string& end) {
        bytes += end;
        expected_.push_back({open_.at(code), static_cast<std::int64_t>(bytes.size())});
        open_.erase(code);
        return *this;
    }

    std::vector<Span> expected_;
    std::int64_t truncatedStart_ = -1;
    // The start of the stream ("") and of each language's track that wait for their end.
    std::map<std::string, std::int64_t> open_;
};

}  // namespace testsupport
