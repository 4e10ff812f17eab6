#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

// The built stand-in converter (tests/support/StandInConverter.cpp).
std::string StandInPath();

// The built fault converter (tests/support/FaultConverter.cpp).
std::string FaultConverterPath();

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

  private:
    std::string directory_;
};

}  // namespace testsupport
