#pragma once

#include <string>

namespace testsupport {

// A fresh directory under the temporary directory (or under parent), removed with everything in
// it at the end. Its path ends in '/', as the program directory does. Throws std::runtime_error
// with the system's reason when it cannot be created.
class ScratchDirectory {
  public:
    ScratchDirectory();
    explicit ScratchDirectory(const std::string& parent);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

    // Writes bytes to a file of this name in the directory and gives its path.
    std::string Write(const std::string& name, const std::string& bytes) const;

  private:
    std::string path_;
};

// The process's working directory.
std::string CurrentDirectory();

// The directory without its trailing '/', as a program sees it as its working directory.
std::string WithoutTrailingSlash(const std::string& directory);

}  // namespace testsupport
