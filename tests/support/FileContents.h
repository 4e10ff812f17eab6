#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// Creates or empties the file and writes bytes into it; throws std::runtime_error when that
// fails, so that a test never goes on with a file it believes written.
void WriteFile(const std::string& path, const std::string& bytes);

// Creates or empties the file and makes it size bytes long, holding each island's bytes at its
// offset and zeros elsewhere, which the file system keeps as holes where it can: a file of
// gigabytes costs no disk. Throws std::runtime_error when that fails.
void WriteSparseFile(const std::string& path, std::int64_t size,
                     const std::map<std::int64_t, std::string>& islands);

// The whole file, or nothing when it cannot be read.
std::string ReadFile(const std::string& path);

// The lines of text, without their '\n'; a last line without one counts too.
std::vector<std::string> Lines(const std::string& text);

// The names in the folder, sorted; nothing when it cannot be listed.
std::vector<std::string> DirectoryEntries(const std::string& folder);

// True when something of any kind exists at path.
bool Exists(const std::string& path);

// The bytes that the file at path takes on its disk (its holes take none); -1 when there is no
// file.
std::int64_t AllocatedBytes(const std::string& path);

}  // namespace testsupport
