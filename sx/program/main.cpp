// sx.exe: converts one SCHl audio stream, or one language track of a movie, into a WAV or FLAC
// file.

#include <csignal>
#include <iostream>
#include <string_view>
#include <vector>

#include "sx/program/CommandLine.h"
#include "sx/program/Conversion.h"
#include "sx/program/SignalCleanup.h"

#ifndef SX_VERSION
#define SX_VERSION "unknown"
#endif

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const sx::CommandLine line = sx::ParseCommandLine(args);
    switch (line.action) {
        case sx::CommandLine::Action::Help:
            std::cout << sx::UsageText();
            return sx::kExitConverted;
        case sx::CommandLine::Action::Version:
            std::cout << "sx.exe " SX_VERSION "\n";
            return sx::kExitConverted;
        case sx::CommandLine::Action::Wrong:
            std::cerr << "sx.exe: " << line.error << "\n" << sx::UsageText();
            return sx::kExitUsage;
        case sx::CommandLine::Action::Convert:
            break;
    }
    sx::InstallSignalCleanup();
    // A pipe at the output whose reader has gone must end in a message and exit code 1, not in
    // the silent death that SIGPIPE would bring.
    std::signal(SIGPIPE, SIG_IGN);
    return sx::ConvertFile(line, std::cerr);
}
