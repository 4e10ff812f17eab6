#include "cli/DetailsLister.h"

#include "catalogue/RowName.h"
#include "cli/ContainerScan.h"
#include "cli/Printable.h"
#include "cli/ScanPaths.h"
#include "convert/StreamDetails.h"
#include "platform/files/Errors.h"

namespace cli {

namespace {

// The loop's columns: its samples, start and end (the first sample after it), and its times;
// "none" or "ignored" and "-" without one.
std::string LoopColumns(const convert::StreamDetails& details) {
    switch (details.loop) {
        case convert::StreamDetails::LoopState::None:
            return "none\t-";
        case convert::StreamDetails::LoopState::Ignored:
            return "ignored\t-";
        case convert::StreamDetails::LoopState::Loop:
            break;
    }
    return std::to_string(details.loopStart) + "-" + std::to_string(details.loopEnd) + "\t" +
           convert::FormatLength(details.loopStart, details.sampleRate) + "-" +
           convert::FormatLength(details.loopEnd, details.sampleRate);
}

// Writes text and a line end in one call: standard error is unbuffered, and a container of a
// million damaged streams must not cost a million calls per piece of a line.
void WriteLine(std::ostream& err, const std::string& text) {
    const std::string line = text + "\n";
    err.write(line.data(), static_cast<std::streamsize>(line.size()));
}

// Writes the line of each stream of the container at path, rows named after prefix, counting
// them in found. Throws platform::Error when the container cannot be read.
void ListContainerDetails(const std::string& path, const std::string& prefix, std::ostream& out,
                          std::ostream& err, std::int64_t& found) {
    ContainerScan scan(path);
    const std::string rowPrefix = Printable(prefix);
    while (!scan.Ended()) {
        const std::optional<catalogue::FoundStream> stream = scan.Next();
        if (!stream) {
            continue;
        }
        ++found;
        const std::string row = catalogue::RowName(rowPrefix, scan.Taken() - 1);
        // From the file that the scan reads, open once for all the streams.
        const convert::StreamDetails details =
            convert::ReadStreamDetails(scan.File(), static_cast<std::uint64_t>(stream->start),
                                       static_cast<std::uint64_t>(stream->end));
        out << row << '\t' << stream->start << '\t' << stream->end << '\t';
        if (details.parsed) {
            out << details.codecName << '\t' << details.channels << '\t' << details.sampleRate
                << '\t';
            if (details.samples) {
                out << *details.samples;
            } else {
                out << '-';
            }
            out << '\t' << LoopColumns(details);
            if (details.loop == convert::StreamDetails::LoopState::Ignored) {
                WriteLine(err,
                          "kestrin-scan: " + row + ": loop points ignored: " + details.loopReason);
            }
        } else {
            out << "-\t-\t-\t-\t-\t-";
            // One write for the line: standard error is unbuffered, and a container of a
            // million damaged streams must not cost a million calls per piece of it.
            WriteLine(err, "kestrin-scan: " + row + ": header not readable: " + details.reason);
        }
        out << '\t' << details.languageName << '\n';
    }
}

}  // namespace

int ListDetails(const std::string& path, std::ostream& out, std::ostream& err) {
    return ListDetails(std::vector<std::string>{path}, out, err);
}

int ListDetails(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err) {
    std::string current;
    bool skipped = false;
    std::optional<ScanPaths> containers = LookAtPaths(paths, err);
    if (!containers) {
        return 1;
    }
    try {
        ScanPaths::Item item;
        while (containers->Next(item)) {
            current = item.path;
            if (item.skipped) {
                out.flush();
                WriteLine(err, SkippedLine(item.path, *item.skipped));
                skipped = true;
                continue;
            }
            std::int64_t found = 0;
            try {
                ListContainerDetails(item.path, item.rowPrefix, out, err, found);
            } catch (const platform::Error& error) {
                if (!item.inFolder) {
                    throw;
                }
                out.flush();
                WriteLine(err, SkippedLine(item.path, FailureAfter(error, found)));
                skipped = true;
            }
        }
    } catch (const platform::Error& error) {
        out.flush();
        err << ContainerFailureLine(current, error.what()) << '\n';
        return 1;
    }
    return skipped ? 1 : 0;
}

}  // namespace cli
