/*
 * Gives tests file helpers built on POSIX calls and the standard streams: writing whole or sparse
 * files, reading files and folder listings back, and asking whether a path exists and how much
 * disk a file takes. The writers throw on failure, while the readers answer with an empty result
 * or -1 instead.
 */
#include "tests/support/FileContents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open or to write stays failed, so this single check covers the whole
    // write.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

void WriteSparseFile(const std::string& path, std::int64_t size,
                     const std::map<std::int64_t, std::string>& islands) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Setting the length first leaves every range without an island as a hole; when the open
    // failed, nothing else is tried.
    bool written = fd >= 0 && ::ftruncate(fd, size) == 0;
    // Stops at the first short or failed write.
    for (auto island = islands.begin(); written && island != islands.end(); ++island) {
        written = ::pwrite(fd, island->second.data(), island->second.size(), island->first) ==
                  static_cast<ssize_t>(island->second.size());
    }
    // close runs whenever the open succeeded, even after a failed write, so the descriptor is
    // never left open.
    if (fd < 0 || ::close(fd) != 0 || !written) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::int64_t AllocatedBytes(const std::string& path) {
    struct stat info {};
    // st_blocks counts units of 512 bytes, whatever the file system's block size.
    constexpr std::int64_t kBlockUnitBytes = 512;
    // For example, st_blocks of 8 gives 4096 bytes.
    return ::stat(path.c_str(), &info) == 0 ? info.st_blocks * kBlockUnitBytes : -1;
}

bool Exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // When no '\n' is left, end is npos and end - start is then so large that substr takes the
        // rest; "a\nb" gives "a" and "b", while "a\n" gives only "a", with no empty last line.
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

std::vector<std::string> DirectoryEntries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code form makes a missing or unreadable folder yield no entries instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted because the order of directory_iterator is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testsupport
