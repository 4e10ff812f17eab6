#include "cli/ScanLister.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

#include "catalogue/RowName.h"
#include "cli/ContainerScan.h"
#include "cli/Printable.h"
#include "cli/ScanPaths.h"
#include "platform/files/Errors.h"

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
    return ListStreams(std::vector<std::string>{path}, out, err);
}

int ListStreams(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err) {
    std::string lines;
    const auto writeLines = [&] {
        out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
        lines.clear();
    };
    // What a failure names: the argument, or the file being scanned.
    std::string current;
    bool skipped = false;
    std::optional<ScanPaths> containers = LookAtPaths(paths, err);
    if (!containers) {
        return 1;
    }
    try {
        ScanPaths::Item item;
        std::int64_t count = 0;
        while (containers->Next(item)) {
            current = item.path;
            if (item.skipped) {
                writeLines();
                out.flush();
                err << SkippedLine(item.path, *item.skipped) << '\n';
                skipped = true;
                continue;
            }
            // Only the file's name needs escaping: the row's number and ".asf" are printable.
            const std::string prefix = Printable(item.rowPrefix);
            std::int64_t found = 0;
            try {
                ForEachStream(item.path,
                              [&](std::int64_t index, std::int64_t start, std::int64_t end) {
                                  catalogue::AppendRowName(lines, prefix, index);
                                  lines += '\t';
                                  AppendNumber(lines, start);
                                  lines += '\t';
                                  AppendNumber(lines, end);
                                  lines += '\n';
                                  ++found;
                                  if (lines.size() >= kOutputPieceBytes) {
                                      writeLines();
                                  }
                              });
            } catch (const platform::Error& error) {
                if (!item.inFolder) {
                    throw;
                }
                writeLines();
                out.flush();
                err << SkippedLine(item.path, FailureAfter(error, found)) << '\n';
                skipped = true;
            }
            count += found;
        }
        writeLines();
        out << "Founded *.asf: " << count << '\n';
    } catch (const platform::Error& error) {
        // The streams found before the failure are still told; the missing count line shows
        // that the list is not complete.
        writeLines();
        out.flush();
        err << ContainerFailureLine(current, error.what()) << '\n';
        return 1;
    }
    return skipped ? 1 : 0;
}

}  // namespace cli
