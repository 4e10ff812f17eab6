#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/ExportOptions.h"

namespace cli {

// What kestrin-scan is asked to do.
// FILE... stands for one or more files and folders.
enum class ScanAction {
    List,     // kestrin-scan FILE...
    Details,  // kestrin-scan --details FILE...
    Extract,  // kestrin-scan --extract DIR [--overwrite] FILE...
    Wav,      // kestrin-scan --wav DIR [-j N] [--overwrite] FILE..., or --flac DIR the same
    Help,     // kestrin-scan --help
    Version,  // kestrin-scan --version
};

struct ScanOptions {
    ScanAction action = ScanAction::List;
    std::vector<std::string> files;  // files and folders, in the order given
    std::string folder;              // Extract and Wav
    unsigned jobs = 0;               // Wav: converters at once; 0 for the default (the processors)
    bool overwrite = false;
    // Wav: the outputs' format (FLAC with --flac and its level) and the converter's options.
    convert::ExportOptions exportOptions{};
};

// The command line parsed, or what is wrong with it (one line, for "kestrin-scan: <error>").
struct ParsedScanOptions {
    std::optional<ScanOptions> options;
    std::string error;
};

// Parses the arguments after the program's name. Options may come in any order among the FILEs
// (one at least: files or folders); "--" ends them, so that a FILE that begins with '-' can be
// named. At most one of --details,
// --extract, --wav and --flac; -j only with --wav or --flac, --overwrite only with --extract,
// --wav or --flac, --flac-level only with --flac; N is a whole number from 1 to kMostJobs,
// given as "-j N" or "-jN". The loop options (--loops N, --fade S, --fade-delay S, --ending,
// --loop-points) go with --wav or --flac, by the converter's rules.
ParsedScanOptions ParseScanOptions(const std::vector<std::string>& arguments);

inline constexpr unsigned kMostJobs = 256;

// The usage text that --help prints and a wrong command line follows.
const char* ScanUsage();

}  // namespace cli
