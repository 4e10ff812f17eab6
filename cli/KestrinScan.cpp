// kestrin-scan: the player's scan and conversions for scripts.
//
// kestrin-scan FILE lists the streams of a container with the player's own scan, one line per
// stream as it is found ("<row name>\t<start>\t<end>", offsets in decimal), then
// "Founded *.asf: N". A file of any size, in memory that does not grow with it or with its
// streams. A failure prints its text to standard error and exits with 1 (the lines printed
// before it stay, without the count); a wrong command line exits with 2. Several files and
// folders may be named: a folder's files are listed with their paths below it, files inside it
// that cannot be read are told as skipped (and make the exit status 1), and the count covers
// all.
//
// --details, --extract and --wav or --flac (see ScanUsage) list what each stream's header says,
// write each stream to a file of its own, or convert each with the converter beside this
// program. SIGINT
// and SIGTERM stop an extraction or a conversion cleanly: no partial file is left, and the exit
// status is 128 plus the signal's number.

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/DetailsLister.h"
#include "cli/ScanLister.h"
#include "cli/ScanOptions.h"
#include "cli/StreamExtractor.h"
#include "cli/WavConversion.h"
#include "convert/BatchConversion.h"
#include "convert/ConverterLaunch.h"
#include "platform/files/Errors.h"
#include "platform/files/FileRoutines.h"
#include "platform/system/ThisProcess.h"

namespace {

constexpr int kExitWrongCommandLine = 2;
constexpr int kExitBySignalBase = 128;

bool StopRequested() {
    return platform::StopSignal() != 0;
}

// Where the batch makes its private folder: the user's choice of temporary folder, or /tmp.
std::string TemporaryParent() {
    const char* chosen = std::getenv("TMPDIR");
    return chosen != nullptr && chosen[0] == '/' ? chosen : "/tmp";
}

int Run(const cli::ScanOptions& options) {
    switch (options.action) {
        case cli::ScanAction::Help:
            std::cout << cli::ScanUsage();
            return 0;
        case cli::ScanAction::Version:
            std::cout << "kestrin-scan " KESTRIN_VERSION "\n";
            return 0;
        case cli::ScanAction::List:
            return cli::ListStreams(options.files, std::cout, std::cerr);
        case cli::ScanAction::Details:
            return cli::ListDetails(options.files, std::cout, std::cerr);
        case cli::ScanAction::Extract:
            platform::CatchStopSignals();
            return cli::ExtractStreams(options.files, options.folder, options.overwrite, std::cerr,
                                       StopRequested);
        case cli::ScanAction::Wav: {
            platform::CatchStopSignals();
            cli::WavRequest request;
            request.files = options.files;
            request.folder = options.folder;
            request.converterPath = platform::ProgramDirectory() + convert::kConverterName;
            request.temporaryParent = TemporaryParent();
            request.jobs = options.jobs != 0 ? options.jobs : convert::DefaultParallelRuns();
            request.overwrite = options.overwrite;
            request.exportOptions = options.exportOptions;
            const cli::ProgressForm form = platform::StandardErrorIsTerminal()
                                               ? cli::ProgressForm::Bar
                                               : cli::ProgressForm::Lines;
            return cli::ConvertToWav(request, std::cerr, form, StopRequested);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const cli::ParsedScanOptions parsed =
        cli::ParseScanOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (!parsed.options) {
        std::cerr << "kestrin-scan: " << parsed.error << '\n' << cli::ScanUsage();
        return kExitWrongCommandLine;
    }
    std::ios::sync_with_stdio(false);
    int status = 0;
    try {
        status = Run(*parsed.options);
    } catch (const platform::Error& error) {
        std::cerr << "kestrin-scan: " << error.what() << '\n';
        status = 1;
    }
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "kestrin-scan: cannot write the list to standard output\n";
        return 1;
    }
    if (const int stopSignal = platform::StopSignal(); stopSignal != 0) {
        std::cerr << "kestrin-scan: stopped by signal " << stopSignal << '\n';
        return kExitBySignalBase + stopSignal;
    }
    return status;
}
