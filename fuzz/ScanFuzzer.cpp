// The Open File command over arbitrary container bytes. After every run the catalogue must
// hold: one row, one start and one end per stream or language track, rows named in order, in the
// order of their starts, default streams without overlap among themselves and the tracks of each
// language likewise, every start on a start marker or on a track's header block that looks like
// one, every end just past an end pattern of its kind found after its start or, for one cut off
// by the end of the file, at the file's size. The rows must be exactly those of the plain rule,
// and a read of the same file in small blocks must find the same ones. At every pump the rows
// listed so far all have both entries.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzCheck.h"
#include "catalogue/ContainerReader.h"
#include "catalogue/OpenFile.h"
#include "catalogue/StreamCatalogue.h"
#include "tests/support/HeadlessScanHost.h"
#include "tests/support/StreamRule.h"

namespace {

using catalogue::StreamCatalogue;

constexpr std::array<std::uint8_t, 4> kStart = {'S', 'C', 'H', 'l'};
constexpr std::array<std::uint8_t, 5> kEnd = {'S', 'C', 'E', 'l', 0x08};

// The command reads a file by its path, so each input goes to a file of its own for the length
// of one run; memory backed where the system has it, so that the runs do not wear a disk. The
// name carries a random part chosen once per process, so that parallel fuzzing jobs never meet.
class ContainerFile {
  public:
    explicit ContainerFile(std::span<const std::uint8_t> bytes) : path_(PathForThisProcess()) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        FUZZ_CHECK(out.good());
    }
    ~ContainerFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    ContainerFile(const ContainerFile&) = delete;
    ContainerFile& operator=(const ContainerFile&) = delete;

    const std::string& Path() const { return path_; }

  private:
    static std::string PathForThisProcess() {
        static const std::string path = [] {
            const std::filesystem::path shm = "/dev/shm";
            const std::filesystem::path dir =
                std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
            std::random_device random;
            const std::uint64_t tag = (std::uint64_t{random()} << 32) | random();
            return (dir / ("kestrin-fuzz-scan-" + std::to_string(tag) + ".bin")).string();
        }();
        return path;
    }

    std::string path_;
};

template <std::size_t N>
bool PatternAt(std::span<const std::uint8_t> data, std::int64_t at,
               const std::array<std::uint8_t, N>& pattern) {
    return at >= 0 && at + static_cast<std::int64_t>(N) <= static_cast<std::int64_t>(data.size()) &&
           std::equal(pattern.begin(), pattern.end(), data.begin() + at);
}

template <std::size_t N>
std::int64_t FindFrom(std::span<const std::uint8_t> data, std::int64_t from,
                      const std::array<std::uint8_t, N>& pattern) {
    const auto found = std::search(data.begin() + from, data.end(), pattern.begin(), pattern.end());
    return found == data.end() ? -1 : found - data.begin();
}

// The streams found when the file is read in blocks of 1 to 16 bytes, chosen by the input's
// size, so that markers cross the borders between blocks at every place.
std::vector<testsupport::Span> FindInSmallBlocks(const std::string& path, std::size_t size) {
    catalogue::ContainerReader reader(path, 1 + size % 16);
    std::vector<testsupport::Span> streams;
    do {
        reader.ReadBlock();
        while (const std::optional<catalogue::FoundStream> stream = reader.Finder().TakeStream()) {
            streams.push_back({stream->start, stream->end});
        }
    } while (!reader.Done());
    return streams;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::span<const std::uint8_t> data(bytes, size);
    const ContainerFile file(data);
    const std::string& path = file.Path();

    StreamCatalogue catalogue;
    testsupport::HeadlessScanHost host(path);
    // The catalogue is consistent at every pump: every listed row has its start and its end.
    host.onPump = [&] {
        FUZZ_CHECK(catalogue.StreamCount() == catalogue.EndCount());
        FUZZ_CHECK(host.rows.size() == static_cast<std::size_t>(catalogue.StreamCount()));
    };
    OpenFile(catalogue, host);

    const std::int32_t count = catalogue.StreamCount();
    FUZZ_CHECK(catalogue.EndCount() == count);
    FUZZ_CHECK(host.rows.size() == static_cast<std::size_t>(count));
    FUZZ_CHECK(catalogue.StreamStarts().size() >= host.rows.size());
    FUZZ_CHECK(catalogue.StreamEnds().size() >= host.rows.size());
    FUZZ_CHECK(host.messages.size() == 1);
    FUZZ_CHECK(host.messages[0] == "Founded *.asf: " + std::to_string(count));
    FUZZ_CHECK(host.progress.Position() == 1);

    const std::string fileName = std::filesystem::path(path).filename().string();
    const std::string text(data.begin(), data.end());
    const auto fileSize = static_cast<std::int64_t>(size);
    std::vector<testsupport::Span> listed;
    // The end of the last default stream, and of the last track of each language.
    std::map<std::string, std::int64_t> previousEnds;
    std::int64_t previousStart = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int64_t start = catalogue.StreamStarts()[static_cast<std::size_t>(i)];
        const std::int64_t end = catalogue.StreamEnds()[static_cast<std::size_t>(i)];
        FUZZ_CHECK(host.rows[static_cast<std::size_t>(i)] ==
                   fileName + std::to_string(i + 1) + ".asf");
        FUZZ_CHECK(start > previousStart);
        FUZZ_CHECK(start < end);
        FUZZ_CHECK(end <= fileSize);
        std::array<std::uint8_t, 5> endPattern = kEnd;
        std::string language;
        if (!PatternAt(data, start, kStart)) {
            FUZZ_CHECK(testsupport::LooksLikeTrackHeader(text, static_cast<std::size_t>(start)));
            language = text.substr(static_cast<std::size_t>(start) + 2, 2);
            endPattern = {'S', 'E', data[static_cast<std::size_t>(start) + 2],
                          data[static_cast<std::size_t>(start) + 3], 0x08};
        }
        FUZZ_CHECK(start >= previousEnds[language]);
        // A whole stream ends just past its end pattern; one that no end pattern follows is cut
        // off by the end of the file.
        const bool whole = end - start >= 9 && PatternAt(data, end - 5, endPattern);
        FUZZ_CHECK(whole || (end == fileSize && FindFrom(data, start + 4, endPattern) < 0));
        listed.push_back({start, end});
        previousEnds[language] = end;
        previousStart = start;
    }
    FUZZ_CHECK(listed == testsupport::StreamsByTheRule(text));
    FUZZ_CHECK(listed == FindInSmallBlocks(path, size));
    return 0;
}
