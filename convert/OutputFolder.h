#pragma once

#include <string>

namespace convert {

// Creates folder, and those above it, when missing, and makes sure that files can be made in it
// now, so that a folder that cannot be written is told once, up front, rather than once for each
// stream a batch would write there. Throws platform::FolderCreateError or
// platform::FolderWriteError with the system's reason.
void PrepareOutputFolder(const std::string& folder);

}  // namespace convert
