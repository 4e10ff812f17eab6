#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

// What the stand-in converter in "fail" mode writes after the quoted input name, as sx.exe
// explains a stream in a codec that it does not decode.
inline constexpr const char* kStandInFailure =
    "codec 0x1A (ATRAC3) is not supported by this converter";

// The built stand-in converter (tests/support/StandInConverter.cpp).
std::string StandInPath();

// The built fault converter (tests/support/FaultConverter.cpp).
std::string FaultConverterPath();

// The process ids recorded one a line in pidFile, as both converters record themselves.
std::vector<pid_t> RecordedPids(const std::string& pidFile);

// True while the process runs program (its executable, links resolved). A zombie, a process
// that is gone, and one whose id the system has given to another program since count as ended.
bool ProcessRuns(pid_t pid, const std::string& program);

// True once at least one process has recorded itself in pidFile and none of them runs program
// any more.
bool RecordedProcessesEnded(const std::string& pidFile, const std::string& program);

// The stand-in converter installed as sx.exe in a directory, in one of its modes.
class StandIn {
  public:
    // One finished run: its working directory, its arguments, and whether its output file
    // existed when it started.
    struct Run {
        std::string workingDirectory;
        std::vector<std::string> arguments;
        bool outputExisted = false;
    };

    StandIn(const std::string& directory, const std::string& mode);
    // Lets a stand-in in "slow" mode finish, so that none outlives the test.
    ~StandIn() { Release(); }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    void Release() const;

    // The runs that have finished, in the order they finished.
    std::vector<Run> Runs() const;

    // Waits until count runs have finished; false when they did not within the deadline.
    bool WaitForRuns(std::size_t count) const;

    // True once every stand-in started so far has ended (and one has been started).
    bool Ended() const;

  private:
    std::string directory_;
};

// The fault converter installed as sx.exe in a directory, in one of its modes.
class FaultConverter {
  public:
    FaultConverter(const std::string& directory, const std::string& mode);

    // The process ids of the fault converters started so far.
    std::vector<pid_t> Pids() const;
    // True once every one started so far has ended (and one has been started).
    bool Ended() const;

  private:
    std::string directory_;
};

}  // namespace testsupport
