#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace cli {

// Scans the container at path and writes each stream's bytes, unchanged (holes of a sparse
// container as holes), to <folder>/<row name> as soon as the scan has found it, creating folder
// when missing; nothing is kept per stream. Each file is written under a temporary name in
// folder (".kestrin-scan-<process id>.part"; one that a killed extraction left is removed) and
// renamed when complete, so that no name ever shows a part of a stream. A file that exists, or
// appears meanwhile, is left as it is and told as skipped, unless overwrite; a file that is
// replaced passes on its permission bits. Between blocks of the scan and pieces of a copy it
// asks stop; once that answers true it removes the file it was writing and ends.
// A folder that cannot be written is told once, up front. Tells on err each stream skipped
// ("kestrin-scan: skipped <row name>: <file> exists") or failed ("kestrin-scan: failed <row
// name>: <reason>", which names the row's file and the system's reason). Names are printed as
// Printable makes them. Returns 1 when the container cannot be read, the folder cannot be
// written or a stream could not be written, else 0.
int ExtractStreams(const std::string& path, const std::string& folder, bool overwrite,
                   std::ostream& err, const std::function<bool()>& stop);

// The same for each path in turn, a file or a folder (see ScanPaths): the streams of a folder's
// files go into the same subfolders of folder as the files lie in below it, made as needed and
// never through a symbolic link ("sub/music.big" gives <folder>/sub/music.big1.asf). A file or
// folder inside a folder that cannot be read is told ("kestrin-scan: skipped <path>: <reason>")
// and the result is 1; a path argument that names nothing, or a file argument that cannot be
// read, ends the run as the one path does.
int ExtractStreams(const std::vector<std::string>& paths, const std::string& folder, bool overwrite,
                   std::ostream& err, const std::function<bool()>& stop);

}  // namespace cli
