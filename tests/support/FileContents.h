#pragma once

#include <string>

namespace testsupport {

// Creates or empties the file and writes bytes into it; throws std::runtime_error when that
// fails, so that a test never goes on with a file it believes written.
void WriteFile(const std::string& path, const std::string& bytes);

// The whole file, or nothing when it cannot be read.
std::string ReadFile(const std::string& path);

// True when something of any kind exists at path.
bool Exists(const std::string& path);

}  // namespace testsupport
