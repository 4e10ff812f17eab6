#pragma once

#include <ostream>
#include <string>

namespace cli {

// convert::PrepareOutputFolder, with a failure told on err as "kestrin-scan: <its text>"
// ("cannot write into <folder>: <the system's reason>" for a folder that takes no files); false
// then.
bool PreparedOutputFolder(const std::string& folder, std::ostream& err);

}  // namespace cli
