/*
 * Provides helpers for the two test converters installed as sx.exe: each is a symlink to a built
 * program, driven by a mode file in the directory and observed through its pid file and, for
 * StandIn, a tab-separated run log. Process state comes from /proc, so a pid stops counting once
 * it is a zombie, is gone, or runs another executable.
 */
#include "tests/support/StandIn.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/support/FileContents.h"
#include "tests/support/WaitUntil.h"

namespace testsupport {
namespace {

// One line of the stand-in's log: fields separated by tabs, with tab, newline and '%' written
// as %09, %0A and %25.
std::vector<std::string> Fields(const std::string& line) {
    // The list starts with one empty field, so an empty line gives one field and each tab opens
    // the next: "a%09b\tc" gives "a\tb" and "c".
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\t') {
            fields.emplace_back();
        } else if (line[i] == '%' && i + 2 < line.size()) {
            fields.back() += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            fields.back() += line[i];
        }
    }
    return fields;
}

}  // namespace

std::string StandInPath() {
    // The path is compiled in from a macro that the build defines.
    return KESTRIN_STANDIN_PATH;
}

std::string FaultConverterPath() {
    return KESTRIN_FAULT_SX_PATH;
}

std::vector<pid_t> RecordedPids(const std::string& pidFile) {
    std::vector<pid_t> pids;
    std::ifstream in(pidFile);
    for (pid_t pid; in >> pid;) {
        pids.push_back(pid);
    }
    return pids;
}

bool ProcessRuns(pid_t pid, const std::string& program) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    // The command name in parentheses may itself contain ')', so the state letter is taken after
    // the last one, for example 'S' in "123 (sx.exe) S 1".
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z') {
        return false;
    }
    // A process that is ending has no executable any more, but it runs until it is a zombie.
    std::error_code error;
    const std::filesystem::path executable =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    return error || executable == std::filesystem::canonical(program, error);
}

bool RecordedProcessesEnded(const std::string& pidFile, const std::string& program) {
    const std::vector<pid_t> pids = RecordedPids(pidFile);
    // An empty pid file gives false, so a converter that has not started yet never counts as
    // ended.
    return !pids.empty() && std::none_of(pids.begin(), pids.end(),
                                         [&](pid_t pid) { return ProcessRuns(pid, program); });
}

StandIn::StandIn(const std::string& directory, const std::string& mode) : directory_(directory) {
    WriteFile(directory_ + "standin.mode", mode);
    // symlink fails when sx.exe already exists, so only one converter can be installed per
    // directory.
    if (::symlink(StandInPath().c_str(), (directory_ + "sx.exe").c_str()) != 0) {
        throw std::runtime_error("cannot install the stand-in converter");
    }
}

void StandIn::Release() const {
    WriteFile(directory_ + "standin.release", "");
}

std::vector<StandIn::Run> StandIn::Runs() const {
    std::vector<Run> runs;
    const std::string log = ReadFile(directory_ + "standin.log");
    std::size_t start = 0;
    while (start < log.size()) {
        const std::size_t end = log.find('\n', start);
        std::vector<std::string> fields = Fields(log.substr(start, end - start));
        Run run;
        // The first field is the working directory, the last is the "existed" marker, and the
        // fields between are the arguments: "/w\t-i\tin.dat\texisted" gives the arguments {"-i",
        // "in.dat"} and outputExisted true.
        run.workingDirectory = fields.front();
        run.outputExisted = fields.back() == "existed";
        run.arguments.assign(fields.begin() + 1, fields.end() - 1);
        runs.push_back(run);
        start = end + 1;
    }
    return runs;
}

bool StandIn::WaitForRuns(std::size_t count) const {
    // Re-reads the whole log on each poll of WaitUntil.
    return WaitUntil([&] { return Runs().size() >= count; });
}

bool StandIn::Ended() const {
    return RecordedProcessesEnded(directory_ + "standin.pid", StandInPath());
}

FaultConverter::FaultConverter(const std::string& directory, const std::string& mode)
    : directory_(directory) {
    WriteFile(directory_ + "fault.mode", mode);
    if (::symlink(FaultConverterPath().c_str(), (directory_ + "sx.exe").c_str()) != 0) {
        throw std::runtime_error("cannot install the fault converter");
    }
}

std::vector<pid_t> FaultConverter::Pids() const {
    return RecordedPids(directory_ + "fault.pid");
}

bool FaultConverter::Ended() const {
    return RecordedProcessesEnded(directory_ + "fault.pid", FaultConverterPath());
}

}  // namespace testsupport
