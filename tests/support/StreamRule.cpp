#include "tests/support/StreamRule.h"

#include <cstdint>
#include <iterator>
#include <random>

namespace testsupport {

std::vector<Span> Listed(const catalogue::StreamCatalogue& catalogue) {
    std::vector<Span> spans;
    for (std::int32_t i = 0; i < catalogue.StreamCount() && i < catalogue.EndCount(); ++i) {
        const auto index = static_cast<std::size_t>(i);
        spans.push_back({catalogue.StreamStarts()[index], catalogue.StreamEnds()[index]});
    }
    return spans;
}

std::vector<Span> StreamsByTheRule(const std::string& bytes) {
    const std::string start = "SCHl";
    const std::string end("SCEl\x08", 5);
    std::vector<Span> spans;
    std::size_t position = 0;
    for (;;) {
        const std::size_t s = bytes.find(start, position);
        if (s == std::string::npos) {
            return spans;
        }
        const std::size_t q = bytes.find(end, s + 4);
        const std::size_t e = q == std::string::npos ? bytes.size() : q + 5;
        spans.push_back({static_cast<std::int64_t>(s), static_cast<std::int64_t>(e)});
        position = e;
    }
}

std::string RandomContainer(unsigned seed) {
    std::mt19937 random(seed);
    const std::string pieces[] = {"SCHl", Bytes("SCEl\x08"), "S", "SC", "SCH", "SCE", "SCEl",
                                  "l",    Bytes("\x08")};
    std::string bytes;
    const int segments = 40 + static_cast<int>(random() % 40);
    for (int i = 0; i < segments; ++i) {
        switch (random() % 4) {
            case 0:
                bytes.append(random() % 160000, 'x');
                break;
            case 1:
                bytes.append(random() % 40, '\0');
                break;
            default:
                bytes += pieces[random() % std::size(pieces)];
                break;
        }
    }
    return bytes;
}

}  // namespace testsupport
