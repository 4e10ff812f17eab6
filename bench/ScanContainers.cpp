#include "bench/ScanContainers.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "bench/ContainerWriter.h"

namespace bench {

namespace {

// A small, fast generator: the benchmark's figures should not depend on the library's.
class XorShift {
  public:
    explicit XorShift(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    std::int64_t Below(std::int64_t bound) {
        return static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(bound));
    }

  private:
    std::uint64_t state_;
};

// Random bytes, with every "SC" broken up so that no marker arises by chance; an "S" still
// comes once in 256 bytes, as in real data, and costs the search its candidate checks.
void AppendFiller(std::string& out, std::int64_t count, XorShift& random) {
    const std::size_t begin = out.size();
    out.resize(begin + static_cast<std::size_t>(count));
    for (std::size_t i = begin; i < out.size(); i += 8) {
        const std::uint64_t bits = random.Next();
        for (std::size_t k = 0; k < 8 && i + k < out.size(); ++k) {
            out[i + k] = static_cast<char>(bits >> (8 * k));
        }
    }
    for (std::size_t i = begin; i + 1 < out.size(); ++i) {
        if (out[i] == 'S' && out[i + 1] == 'C') {
            out[i + 1] = 'c';
        }
    }
}

// A gap before a stream: none, a few bytes, less than a window, or more than one.
std::int64_t GapLength(XorShift& random) {
    switch (random.Below(4)) {
        case 0:
            return 0;
        case 1:
            return random.Below(1024);
        case 2:
            return random.Below(100000);
        default:
            return 100000 + random.Below(300000);
    }
}

}  // namespace

std::int64_t WriteScanContainer(const std::string& path, std::int64_t size, std::uint64_t seed) {
    ContainerWriter out(path);
    XorShift random(seed);
    std::int64_t streams = 0;
    std::string piece;
    while (out.Appended() < size) {
        piece.clear();
        AppendFiller(piece, GapLength(random), random);
        const std::int64_t body = 1024 + random.Below(300 * 1024);
        if (out.Appended() + static_cast<std::int64_t>(piece.size()) + body + 9 <= size) {
            piece += "SCHl";
            AppendFiller(piece, body, random);
            piece += std::string("SCEl\x08", 5);
            ++streams;
        } else {
            piece.clear();
            AppendFiller(piece, size - out.Appended(), random);
        }
        out.Append(piece);
    }
    out.Close();
    return streams;
}

ScanTree WriteScanTree(const std::string& root, std::int64_t files, std::int64_t maxBytes,
                       std::uint64_t seed) {
    constexpr std::int64_t kFilesPerFolder = 50;
    constexpr std::int64_t kFoldersPerFolder = 20;
    constexpr std::int64_t kSmallestWithStreams = 64;
    XorShift random(seed);
    ScanTree tree;
    std::string piece;
    for (std::int64_t i = 0; i < files; ++i) {
        const std::int64_t folder = i / kFilesPerFolder;
        const std::string directory = root + "/d" + std::to_string(folder / kFoldersPerFolder) +
                                      "/d" + std::to_string(folder % kFoldersPerFolder);
        if (i % kFilesPerFolder == 0) {
            std::filesystem::create_directories(directory);
        }
        // Evenly over the logarithm of size + 1, from 0 to maxBytes.
        const double place = static_cast<double>(random.Below(1 << 30)) / (1 << 30);
        const auto size = static_cast<std::int64_t>(
            std::exp(place * std::log(static_cast<double>(maxBytes) + 1)) - 1);
        const std::string path = directory + "/f" + std::to_string(i) + ".big";
        ContainerWriter out(path);
        if (size >= kSmallestWithStreams) {
            // Each stream (9 bytes and its body) and the filler before it take at most their
            // share of the file, which is 16 bytes at least.
            const std::int64_t count = 1 + random.Below(4);
            const std::int64_t share = size / count;
            for (std::int64_t k = 0; k < count; ++k) {
                piece.clear();
                AppendFiller(piece, random.Below(share / 2), random);
                piece += "SCHl";
                AppendFiller(piece, random.Below(std::max<std::int64_t>(share / 2 - 9, 1)), random);
                piece += std::string("SCEl\x08", 5);
                out.Append(piece);
                ++tree.streams;
            }
        }
        piece.clear();
        AppendFiller(piece, size - out.Appended(), random);
        out.Append(piece);
        out.Close();
        tree.paths.push_back(path);
        tree.bytes += size;
    }
    return tree;
}

void WriteDenseContainer(const std::string& path, std::int64_t count) {
    ContainerWriter out(path);
    for (std::int64_t i = 0; i < count; ++i) {
        out.Append(std::string_view("SCHlSCEl\x08", 9));
    }
    out.Close();
}

std::int64_t WriteDenseTrackContainer(const std::string& path, std::int64_t size) {
    const std::string_view pair("SHEN\x0c\0\0\0PT\0\0SHFR\x0c\0\0\0PT\0\0SEEN\x08SEFR\x08", 34);
    ContainerWriter out(path);
    std::int64_t tracks = 0;
    for (std::int64_t written = 0; written + static_cast<std::int64_t>(pair.size()) <= size;
         written += static_cast<std::int64_t>(pair.size())) {
        out.Append(pair);
        tracks += 2;
    }
    out.Close();
    return tracks;
}

}  // namespace bench
