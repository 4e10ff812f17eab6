#pragma once

// kestrin-scan's work, each a function over a container path and two output streams, so that
// scripts and tests get exactly what the program prints:
//
//   std::ostringstream out, err;
//   int status = cli::ListStreams("music.big", out, err);  // "<row>\t<start>\t<end>" lines
//   status = cli::ListDetails("music.big", out, err);      // DetailsLister.h
//   status = cli::ExtractStreams("music.big", "raw", false, err, stop);  // StreamExtractor.h
//   status = cli::ConvertToWav(request, err, form, stop);  // WavConversion.h

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace cli {

// Scans the container at path with the player's own reading and finding of streams and writes
// one line per stream to out as it is found, "<row name>\t<start>\t<end>" with the offsets in
// decimal, then "Founded *.asf: N". Keeps nothing per stream, so a container of millions of
// streams costs no more memory than one of a few; only the streams that begin inside a language
// track whose end is still to come wait for it (see catalogue::StreamFinder). The row names are
// printed as Printable makes them. On a failure writes "kestrin-scan: " and its text, with the
// container's name, to err and returns 1 (the lines written before it stay, without the count);
// returns 0 otherwise.
int ListStreams(const std::string& path, std::ostream& out, std::ostream& err);

// The same for each path in turn, a file or a folder (see ScanPaths): the rows of a folder's files
// are named after their paths below it, and the last line counts the rows of all. A file or folder
// inside a folder that cannot be read is told on err ("kestrin-scan: skipped <path>: <reason>",
// SkippedLine) and the listing goes on; the result is then 1, once every row is listed. A path
// argument that names nothing, or a file argument that cannot be read, fails as the one path
// does: its line on err, no count, and 1.
int ListStreams(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err);

// Scans the container at path with the player's own reading and finding of streams and calls
// visit for each stream as it is found, with its index (0 for the first) and its offsets.
// Returns the count. Throws platform::Error as the scan does.
std::int64_t ForEachStream(
    const std::string& path,
    const std::function<void(std::int64_t index, std::int64_t start, std::int64_t end)>& visit);

}  // namespace cli
