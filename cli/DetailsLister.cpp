#include "cli/DetailsLister.h"

#include "catalogue/RowName.h"
#include "cli/ScanLister.h"
#include "convert/StreamDetails.h"
#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"

namespace cli {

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
            } else {
                out << "-\t-\t-\t-";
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
