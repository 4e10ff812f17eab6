#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "convert/BatchConversion.h"
#include "platform/gui/DialogSeam.h"

namespace ui {

// The caption of every box of a conversion into a folder.
inline constexpr const char* kFolderConversionCaption = "Convert to Folder";

// How many failures the summary lists in its text; the rest are counted there and listed in
// full in its details.
inline constexpr std::size_t kListedFailures = 10;

// What the outputs are, for the texts below: "WAV" or "FLAC".
std::string OutputKind(const convert::ExportOptions& options);

// The one question before a conversion whose outputs partly exist:
// "3 of the 12 WAV files are in <folder> already." (kind files) and what the answers do.
std::string OverwriteQuestion(std::size_t existing, std::size_t total, const std::string& folder,
                              const std::string& kind);

// What the progress dialog shows: how many rows are done of all, the row whose converter has run
// longest (or that the batch is being cancelled), and the time since the start as m:ss.
platform::ProgressView ProgressViewOf(const convert::BatchProgress& progress,
                                      const std::vector<convert::BatchRow>& rows, bool cancelling);

// The summary at the end: how many rows were converted into folder, skipped (their kind files
// were there) and not converted after a cancel, and each failure with its reason.
platform::Report SummaryOf(const convert::BatchProgress& progress,
                           const std::vector<convert::BatchRow>& rows,
                           const std::vector<convert::RowResult>& results,
                           const std::string& folder, const std::string& kind);

}  // namespace ui
