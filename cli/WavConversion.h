#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "convert/ExportOptions.h"

namespace cli {

struct WavRequest {
    // Files and folders, as ScanPaths takes them.
    std::vector<std::string> files;
    std::string folder;
    std::string converterPath;
    std::string temporaryParent;  // where the batch makes its private folder
    unsigned jobs = 1;
    bool overwrite = false;
    convert::ExportOptions exportOptions{};  // the outputs' format, WAV by default
};

// How the progress is shown on err.
enum class ProgressForm {
    Bar,    // a terminal: one line redrawn in place, failures above it as they come
    Lines,  // anything else: one line per stream as it is done
};

// Scans the containers of request.files one after another (see ScanPaths) and converts every
// stream to <folder>/<row name>.wav (or .flac, as request.exportOptions say; a row of a folder's
// file under the same subfolders as the file) with one batch conversion, request.jobs converters
// at once across all the files, each stream as soon as the scan has found it and a converter is
// free, reporting on err as form says and ending with a summary in which every failure is listed
// with its reason. Memory does not grow with the number of streams. Outputs that exist are
// skipped unless request.overwrite (also those that appear while it runs). A file or folder of a
// folder that cannot be read is told as it comes ("kestrin-scan: skipped <path>: <reason>").
// Once stop answers true, reads no further, starts no further converter, ends the running ones
// and waits for them; the summary then counts the streams found so far. Returns 1 when a path
// names nothing, a file argument cannot be read (to its end), a file of a folder was skipped,
// the folder cannot be written, the converter is missing or a stream failed, else 0.
int ConvertToWav(const WavRequest& request, std::ostream& err, ProgressForm form,
                 const std::function<bool()>& stop);

}  // namespace cli
