#include "cli/DetailsLister.h"

#include "catalogue/RowName.h"
#include "cli/ScanLister.h"
#include "convert/StreamDetails.h"
#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"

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

}  // namespace

int ListDetails(const std::string& path, std::ostream& out, std::ostream& err) {
    try {
        const std::string fileName = platform::ExtractFileName(path);
        ForEachStream(path, [&](std::int64_t index, std::int64_t start, std::int64_t end) {
            const std::string row = catalogue::RowName(fileName, index);
            const convert::StreamDetails details = convert::ReadStreamDetails(
                path, static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(end));
            out << row << '\t' << start << '\t' << end << '\t';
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
                    err << "kestrin-scan: " << row
                        << ": loop points ignored: " << details.loopReason << '\n';
                }
            } else {
                out << "-\t-\t-\t-\t-\t-";
                err << "kestrin-scan: " << row << ": header not readable: " << details.reason
                    << '\n';
            }
            out << '\t' << details.languageName << '\n';
        });
    } catch (const platform::Error& error) {
        out.flush();
        err << error.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace cli
