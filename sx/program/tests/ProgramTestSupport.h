#pragma once

// Helpers for the tests that run the built sx.exe on files of every kind.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sx/codecs/Decoder.h"
#include "tests/support/sx/StreamBuilder.h"

namespace sx::programtest {

inline std::string Text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// A small stereo stream and the WAV file the converter must make of it (well under the 64 KiB a
// pipe holds).
struct SmallStream {
    SmallStream() {
        testsupport::StreamRecipe recipe;
        recipe.channels = 2;
        recipe.blockCounts = {56, 56, 30};
        const std::vector<std::uint8_t> encoded = testsupport::EncodeStream(recipe).bytes;
        bytes = Text(encoded);
        wav = Text(DecodeToWav(encoded).wav);
    }
    std::string bytes;
    std::string wav;
};

// The mode of what stands at path, symbolic links not followed; 0 when nothing does.
inline mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// The converter's temporary files in a directory: ".sx-", 16 hexadecimal digits, ".tmp".
inline std::vector<std::string> TemporaryFiles(const std::string& directory) {
    auto isTemporary = [](const std::string& name) {
        return name.size() == 24 && name.starts_with(".sx-") && name.ends_with(".tmp") &&
               name.find_first_not_of("0123456789abcdef", 4) == 20;
    };
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (isTemporary(name)) {
            names.push_back(name);
        }
    }
    return names;
}

// Leaves a bound Unix socket at path; false when that fails.
inline bool MakeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

}  // namespace sx::programtest
