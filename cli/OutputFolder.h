#pragma once

#include <ostream>
#include <string>

namespace cli {

// Creates folder, and those above it, when missing, and makes sure that files can be made in it
// now, so that a folder that cannot be written is told once, up front, rather than once for each
// stream. Throws platform::FolderCreateError, or platform::Error "cannot write into <folder>:
// <the system's reason>".
void PrepareOutputFolder(const std::string& folder);

// PrepareOutputFolder, with a failure told on err as "kestrin-scan: <its text>"; false then.
bool PreparedOutputFolder(const std::string& folder, std::ostream& err);

}  // namespace cli
