#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace cli {

// Scans the container at path and writes each stream's bytes, unchanged, to <folder>/<row
// name>, creating folder when missing. Each file is written under a temporary name in folder
// and renamed when complete, so that no name ever shows a part of a stream. A file that exists
// is left as it is and told as skipped, unless overwrite. Between pieces it asks stop; once
// that answers true it removes the file it was writing and ends.
// Tells on err each stream skipped ("kestrin-scan: skipped <row name>: <file> exists") or failed
// ("kestrin-scan: failed <row name>: <reason>"). Returns 1 when
// the container cannot be read or a stream could not be written, else 0.
int ExtractStreams(const std::string& path, const std::string& folder, bool overwrite,
                   std::ostream& err, const std::function<bool()>& stop);

}  // namespace cli
