#pragma once

// What the user chooses for the files that conversions into a folder write: WAV or FLAC (with
// FLAC's compression level), and what becomes of a looped stream (once, N loops with a fade,
// N loops and the stream's ending, or once with its loop points kept). One small model for the
// batch conversion, kestrin-scan and the window's export options: it gives the converter's
// arguments and the outputs' extension, and it is kept between runs in the user's
// configuration folder.
//
//     ExportOptions options = LoadExportOptions(ExportOptionsPath());  // defaults if missing
//     options.format = ExportFormat::Flac;
//     SaveExportOptions(ExportOptionsPath(), options);
//     settings.exportOptions = options;  // BatchSettings: "<row>.flac" through sx.exe -flac

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace convert {

enum class ExportFormat { Wav, Flac };

// What becomes of a stream that loops; a stream without a loop is written once whatever this
// says.
enum class LoopExport {
    OnePass,         // the stream once, as it has always been written
    Loops,           // the loop body `loops` times, then a fade while it goes on looping
    Ending,          // the loop body trunc(`loops`) times, then the rest of the stream
    KeepLoopPoints,  // the stream once, with its loop points in the file
};

inline constexpr unsigned kDefaultFlacLevel = 5;
inline constexpr unsigned kMostFlacLevel = 8;
inline constexpr double kDefaultLoops = 2;
inline constexpr double kMostLoops = 1000;
inline constexpr double kDefaultFadeSeconds = 10;
inline constexpr double kMostSeconds = 3600;  // of a fade and of its delay

struct ExportOptions {
    ExportFormat format = ExportFormat::Wav;
    unsigned flacLevel = kDefaultFlacLevel;  // 0 to kMostFlacLevel
    LoopExport loop = LoopExport::OnePass;
    double loops = kDefaultLoops;              // above 0, at most kMostLoops; decimals allowed
    double fadeSeconds = kDefaultFadeSeconds;  // Loops: 0 to kMostSeconds
    double fadeDelaySeconds = 0;               // Loops: 0 to kMostSeconds

    bool operator==(const ExportOptions&) const = default;
};

// The number of loops in text, a decimal number above 0 and at most kMostLoops; nothing when
// the text is no such number.
std::optional<double> ParseLoops(std::string_view text);
// Seconds of a fade or its delay in text, a decimal number from 0 to kMostSeconds.
std::optional<double> ParseSeconds(std::string_view text);
// A number of loops or seconds as text that ParseLoops and ParseSeconds, and the converter,
// read back exactly: "2.5", "3600".
std::string NumberText(double value);

// The outputs' extension, with its dot: ".wav" or ".flac".
std::string OutputExtension(const ExportOptions& options);

// The converter's option that names the input, and with it the output's format: "-wave" or
// "-flac".
std::string InputOption(const ExportOptions& options);

// The converter's arguments besides the input and the output, none for the default options.
std::vector<std::string> ConverterOptions(const ExportOptions& options);

// The file that keeps the options: kestrin/export-options in the user's configuration folder.
std::string ExportOptionsPath();

// The options kept at path. What is missing, unreadable or out of range there takes its
// default, so that a damaged or absent file never stops the program; a file that is not a
// regular file, or is too large to be one of ours, is not read at all.
ExportOptions LoadExportOptions(const std::string& path);

// Keeps the options at path, creating its folder when missing, and replacing the file only once
// the new one is complete. Throws the platform's errors (FolderCreateError, FileCreateError,
// StreamWriteError).
void SaveExportOptions(const std::string& path, const ExportOptions& options);

}  // namespace convert
