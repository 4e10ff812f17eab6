#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

// Scans the container at path and writes one line per stream to out as it is found: the row
// name, start, end, codec name, channels, sample rate, samples, the loop and the loop's times,
// and the language, tab-separated, read from the stream's header with the converter's header
// parser, from the file that the scan has open. The loop is "<start>-<end>" in samples (the end
// is the first sample after the loop) and its times "<m:ss.mmm>-<m:ss.mmm>", or "none" or
// "ignored" and "-". Where the header does not tell (it cannot be parsed, or gives no sample
// count) the column holds "-"; for a header that cannot be parsed, err gets "kestrin-scan: <row
// name>: header not readable: <reason>", and for loop points that the converter ignores
// "kestrin-scan: <row name>: loop points ignored: <reason>". The language column holds the
// English name of a movie's language track ("French", or its code when the name is not known) and
// is empty for a stream with the default ids. Row names are printed as Printable makes them.
// Returns 1 after writing the failure's line (ContainerFailureLine) to err when the container
// cannot be read, else 0.
int ListDetails(const std::string& path, std::ostream& out, std::ostream& err);

// The same for each path in turn, a file or a folder, as ListStreams lists several (rows of a
// folder's files named after their paths below it, skipped files told and the result 1), without
// a count line.
int ListDetails(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err);

}  // namespace cli
