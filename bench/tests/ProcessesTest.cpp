/*
 * Tests bench::Program. It checks that a shell script's exit status comes back and its two output
 * streams land in the files given, each case run both plain and watched for peak memory. It also
 * checks that the watched peak covers only the started program, and that a program which cannot
 * start throws an error naming it.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "bench/Processes.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"

namespace {

using bench::Program;
using bench::ProgramRun;

// Lets each case go through both the plain run and the run that watches peak memory.
ProgramRun RunMaybeWatched(Program& program, bool watched) {
    return watched ? program.WatchingPeakMemory().Run() : program.Run();
}

struct ExitCase {
    const char* name;
    const char* script;
    int exitCode;
};

void PrintTo(const ExitCase& row, std::ostream* out) {
    *out << row.name;
}

class ProgramExitTest : public ::testing::TestWithParam<std::tuple<ExitCase, bool>> {};

TEST_P(ProgramExitTest, GivesTheExitStatusAndSendsTheOutputWhereAsked) {
    const auto& [row, watched] = GetParam();
    const testsupport::ScratchDirectory dir;
    // Both lines are written before the script's own ending, so the redirections are checked even
    // when the shell kills itself.
    Program program({"/bin/sh", "-c", std::string("echo out; echo err >&2; ") + row.script});
    program.OutputTo(dir / "out.txt").ErrorsTo(dir / "err.txt");

    const ProgramRun run = RunMaybeWatched(program, watched);

    // A program ended by a signal, as in KilledItself, is expected to report -1.
    EXPECT_EQ(run.exitCode, row.exitCode);
    EXPECT_EQ(testsupport::ReadFile(dir / "out.txt"), "out\n");
    EXPECT_EQ(testsupport::ReadFile(dir / "err.txt"), "err\n");
    EXPECT_GT(run.wallSeconds, 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Processes, ProgramExitTest, ::testing::Combine(::testing::Values(
    ExitCase{"Success",      "exit 0",      0},
    ExitCase{"Failure",      "exit 3",      3},
    ExitCase{"KilledItself", "kill -9 $$", -1}),
    ::testing::Bool()),
    [](const auto& row) {
        // A row name gets "Watched" appended for the watched run, for example "FailureWatched".
        return std::string(std::get<0>(row.param).name) +
               (std::get<1>(row.param) ? "Watched" : "");
    });
// clang-format on

TEST(ProcessesTest, WatchedPeakIsTheProgramsOwnNotItsStartersMemory) {
    // The system would count the 96 MiB that this test holds into the peak of a program it
    // started itself.
    std::vector<char> held(std::size_t{96} << 20, 1);
    const ProgramRun run = Program({"/bin/sh", "-c", "exit 0"}).WatchingPeakMemory().Run();

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_GT(run.treePeakMiB, 0);
    // A bound of 16 MiB shows that the 96 MiB held by this test is not counted.
    EXPECT_LT(run.treePeakMiB, 16);
    EXPECT_LE(run.selfPeakMiB, run.treePeakMiB);
    // Checks that the held memory is still intact after the run.
    EXPECT_EQ(held[held.size() / 2], 1);
}

TEST(ProcessesTest, AProgramThatCannotStartIsAnError) {
    const testsupport::ScratchDirectory dir;
    for (const bool watched : {false, true}) {
        Program program({dir / "missing-program", "--flag"});
        program.ErrorsTo(dir / "err.txt");
        try {
            RunMaybeWatched(program, watched);
            ADD_FAILURE() << "a missing program was started, watched: " << watched;
        } catch (const std::runtime_error& error) {
            // The message names the program path only, not its arguments.
            EXPECT_EQ(std::string(error.what()), "cannot start " + dir / "missing-program");
        }
    }
}

}  // namespace
