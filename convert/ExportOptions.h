#pragma once

// What the user chooses for the files that conversions into a folder write: WAV or FLAC (with
// FLAC's compression level). One small model for the batch conversion, kestrin-scan and the
// window's export options: it gives the converter's arguments and the outputs' extension, and
// it is kept between runs in the user's configuration folder.
//
//     ExportOptions options = LoadExportOptions(ExportOptionsPath());  // defaults if missing
//     options.format = ExportFormat::Flac;
//     SaveExportOptions(ExportOptionsPath(), options);
//     settings.exportOptions = options;  // BatchSettings: "<row>.flac" through sx.exe -flac

#include <string>
#include <vector>

namespace convert {

enum class ExportFormat { Wav, Flac };

inline constexpr unsigned kDefaultFlacLevel = 5;
inline constexpr unsigned kMostFlacLevel = 8;

struct ExportOptions {
    ExportFormat format = ExportFormat::Wav;
    unsigned flacLevel = kDefaultFlacLevel;  // 0 to kMostFlacLevel

    bool operator==(const ExportOptions&) const = default;
};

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
