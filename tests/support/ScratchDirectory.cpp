/*
 * Creates a uniquely named temporary directory with mkdtemp and keeps its path with a trailing
 * '/'. Files can be written into it, and the destructor removes the whole tree, ignoring errors.
 */
#include "tests/support/ScratchDirectory.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "tests/support/FileContents.h"

namespace testsupport {

ScratchDirectory::ScratchDirectory()
    : ScratchDirectory(std::filesystem::temp_directory_path().string()) {}

ScratchDirectory::ScratchDirectory(const std::string& parent) {
    std::string pattern = (std::filesystem::path(parent) / "kestrin-XXXXXX").string();
    // mkdtemp replaces the six X's in the string's own buffer, so pattern holds the created name
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a scratch directory in \"" + parent +
                                 "\": " + std::strerror(errno));
    }
    path_ = pattern + "/";
}

ScratchDirectory::~ScratchDirectory() {
    // A test may have left a file or directory without permissions behind; removing what can be
    // removed is all that matters here.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::Write(const std::string& name, const std::string& bytes) const {
    const std::string path = path_ + name;
    WriteFile(path, bytes);
    return path;
}

std::string CurrentDirectory() {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    // Gives an empty string when the working directory cannot be determined.
    return error ? std::string() : current.string();
}

std::string WithoutTrailingSlash(const std::string& directory) {
    // Always drops the last character: "/tmp/kestrin-ab12cd/" becomes "/tmp/kestrin-ab12cd", and a
    // path without the slash loses its real last character.
    return directory.substr(0, directory.size() - 1);
}

}  // namespace testsupport
