#include "cli/ScanLister.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

#include "catalogue/RowName.h"
#include "cli/ContainerScan.h"
#include "cli/Printable.h"
#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"

namespace cli {
namespace {

// Lines are gathered and written in pieces of about this size: a stream's line costs a few
// dozen bytes, and a write per line would cost more than finding the stream.
constexpr std::size_t kOutputPieceBytes = 64 * 1024;

void AppendNumber(std::string& out, std::int64_t value) {
    std::array<char, 24> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(digits.data(), written.ptr);
}

}  // namespace

std::int64_t ForEachStream(
    const std::string& path,
    const std::function<void(std::int64_t index, std::int64_t start, std::int64_t end)>& visit) {
    // A missing file or a directory is reported by the open with the system's reason, where
    // the window's command would end silently.
    ContainerScan scan(path);
    while (!scan.Ended()) {
        if (const std::optional<catalogue::FoundStream> stream = scan.Next()) {
            visit(scan.Taken() - 1, stream->start, stream->end);
        }
    }
    return scan.Taken();
}

int ListStreams(const std::string& path, std::ostream& out, std::ostream& err) {
    std::string lines;
    const auto writeLines = [&] {
        out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
        lines.clear();
    };
    try {
        // Only the file name needs escaping: the row's number and ".asf" are printable.
        const std::string fileName = Printable(platform::ExtractFileName(path));
        const std::int64_t count =
            ForEachStream(path, [&](std::int64_t index, std::int64_t start, std::int64_t end) {
                catalogue::AppendRowName(lines, fileName, index);
                lines += '\t';
                AppendNumber(lines, start);
                lines += '\t';
                AppendNumber(lines, end);
                lines += '\n';
                if (lines.size() >= kOutputPieceBytes) {
                    writeLines();
                }
            });
        writeLines();
        out << "Founded *.asf: " << count << '\n';
    } catch (const platform::Error& error) {
        // The streams found before the failure are still told; the missing count line shows
        // that the list is not complete.
        writeLines();
        out.flush();
        err << ContainerFailureLine(path, error.what()) << '\n';
        return 1;
    }
    return 0;
}

}  // namespace cli
