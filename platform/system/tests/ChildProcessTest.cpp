/*
 * Tests ChildProcess against shell scripts written into a scratch directory. Some scripts report
 * how they were started as key=value lines in a file named report, which the fixture parses.
 * Others end in a chosen way so that the exit status, the signal and the captured standard error
 * can be checked. Parameterized suites cover the ways a child ends and the ways a start is
 * refused. Further tests check that Wait calls its pump while the child runs, that Kill sends
 * SIGTERM, and that destroying a running child ends and reaps it. HasChildren checks after the
 * cases that no unreaped child is left.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/ChildProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/WaitUntil.h"

namespace {

using platform::ChildProcess;
using Arguments = std::vector<std::string>;

// True while this process has a child, ended or not: an ended child that nobody reaped is a
// zombie.
bool HasChildren() {
    // With -1 and WNOHANG, waitpid fails with ECHILD only when there is no child at all; a running
    // child gives 0, and an ended one is reaped by this very call.
    return !(::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD);
}

class ChildProcessTest : public ::testing::Test {
  protected:
    // A shell script in the scratch directory, executable.
    std::string Script(const std::string& name, const std::string& body) {
        const std::string path = dir_ / name;
        // The #!/bin/sh line lets the kernel run the script through sh once chmod has made it
        // executable.
        testsupport::WriteFile(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
        return path;
    }

    // The key=value lines of a file that a script wrote; every "arg=" line in order under
    // "arg".
    std::multimap<std::string, std::string> Report() const {
        std::multimap<std::string, std::string> fields;
        const std::string text = testsupport::ReadFile(dir_ / "report");
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            const std::string line = text.substr(start, end - start);
            const std::size_t equals = line.find('=');
            // Emplace in a multimap puts an equal key after the ones already there, so the arg
            // lines keep their file order.
            fields.emplace(line.substr(0, equals), line.substr(equals + 1));
            // A last line without a newline has end npos: substr then takes the rest, and start
            // jumps to the size, which ends the loop.
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return fields;
    }

    static Arguments ArgumentsOf(const std::multimap<std::string, std::string>& fields) {
        Arguments arguments;
        // The equal range yields the arg values in insertion order, which is the order the child
        // received its arguments.
        const auto [first, last] = fields.equal_range("arg");
        for (auto it = first; it != last; ++it) {
            arguments.push_back(it->second);
        }
        return arguments;
    }

    static std::string Value(const std::multimap<std::string, std::string>& fields,
                             const std::string& key) {
        const auto it = fields.find(key);
        // A marker rather than an empty string, so that an absent key cannot pass as an empty
        // value in an expectation.
        return it == fields.end() ? "<missing>" : it->second;
    }

    testsupport::ScratchDirectory dir_;
};

// Reports how it was started: working directory, session, parent, its standard streams, whether
// a descriptor of the test reached it, and its arguments.
std::string ProbeBody(int leakedFd) {
    // The streams are read before the report's own redirection replaces standard output.
    return "p=$$\n"
           "streams=$(for f in 0 1 2; do echo \"fd$f=$(readlink /proc/$p/fd/$f)\"; done)\n"
           "{\n"
           "  echo \"cwd=$(pwd)\"\n"
           "  echo \"leader=$(cut -d' ' -f6 /proc/$p/stat)\"\n"
           "  echo \"pid=$p\"\n"
           "  echo \"ppid=$PPID\"\n"
           "  echo \"$streams\"\n"
           "  [ -e /proc/$p/fd/" +
           std::to_string(leakedFd) +
           " ] && echo leaked=yes || echo leaked=no\n"
           "  for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done\n"
           "} > report\n";
}

TEST_F(ChildProcessTest, BareNameRunsHiddenInTheWorkingDirectoryOnItsArguments) {
    // A descriptor without close-on-exec, which the program must not inherit.
    testsupport::WriteFile(dir_ / "held", "");
    // The descriptor is opened without O_CLOEXEC, and the probe looks for its number under /proc,
    // so leaked=no shows that the program did not inherit it.
    const int leaked = ::open((dir_ / "held").c_str(), O_RDONLY);
    ASSERT_GE(leaked, 0);
    Script("probe.sh", ProbeBody(leaked));

    // A bare name with a working directory is found as probe.sh in that directory. The descriptor
    // stays open across this constructor and is closed only afterwards, so a copy in the child
    // could come only from inheritance.
    ChildProcess child("probe.sh", {"-wave", "temp.asf", "-=temp.wav"}, dir_.Path());
    ::close(leaked);
    ASSERT_TRUE(child.Started()) << child.StartError();
    // With an empty pump, the wait only awaits the end of the child.
    child.Wait([] {});

    ASSERT_TRUE(child.End().has_value());
    EXPECT_TRUE(child.End()->exited);
    EXPECT_EQ(child.End()->exitCode, 0);
    // Checked after End is known: if the child had not been reaped, HasChildren would still see
    // it.
    EXPECT_FALSE(HasChildren()) << "the ended child is reaped";
    const auto report = Report();
    EXPECT_EQ(ArgumentsOf(report), (Arguments{"-wave", "temp.asf", "-=temp.wav"}));
    // pwd prints without a trailing slash, hence the comparison against the scratch path with its
    // slash removed.
    EXPECT_EQ(Value(report, "cwd"), testsupport::WithoutTrailingSlash(dir_.Path()));
    // The sixth field of /proc/<pid>/stat is the session id, which equals the pid only for a
    // session leader.
    EXPECT_EQ(Value(report, "leader"), Value(report, "pid")) << "runs in a session of its own";
    EXPECT_EQ(Value(report, "ppid"), std::to_string(::getpid()));
    // Standard input and output go to /dev/null. Standard error is a pipe, which readlink shows as
    // pipe: followed by an inode, so only the prefix is compared.
    EXPECT_EQ(Value(report, "fd0"), "/dev/null");
    EXPECT_EQ(Value(report, "fd1"), "/dev/null");
    EXPECT_EQ(Value(report, "fd2").rfind("pipe:", 0), 0u) << Value(report, "fd2");
    EXPECT_EQ(Value(report, "leaked"), "no");
}

TEST_F(ChildProcessTest, FullPathWithoutWorkingDirectoryInheritsTheCurrentOne) {
    // The script changes into the scratch directory itself, so that OLDPWD records the directory
    // the child was started in.
    const std::string script = Script("probe.sh", "cd " + dir_.Path() + " && " + ProbeBody(99) +
                                                      "echo \"started in=$OLDPWD\" >> report\n");

    // A space, quotes, a backslash and an empty argument must each reach the script byte for byte;
    // the empty one must still count as an argument.
    ChildProcess child(script, {"/a b/in.asf", R"(-=/c "d"\e.wav)", ""}, std::nullopt);
    child.Wait([] {});

    const auto report = Report();
    EXPECT_EQ(ArgumentsOf(report), (Arguments{"/a b/in.asf", R"(-=/c "d"\e.wav)", ""}));
    // Without a working directory, the child starts in the test's own current directory.
    EXPECT_EQ(Value(report, "started in"), testsupport::CurrentDirectory());
}

// One way for a child to end: the script body, the end expected (exited flag, exit code, signal
// number), and the standard error text expected.
struct EndCase {
    const char* name;
    std::string body;
    platform::ProcessEnd end;
    std::string errorText;

    // Lets gtest print a failing case by its name instead of dumping its fields.
    friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
};

class ChildEndTest : public ChildProcessTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ChildEndTest, GivesHowItEndedAndWhatItWroteToStandardError) {
    const std::string script = Script("child.sh", GetParam().body);

    ChildProcess child(script, {}, std::nullopt);
    child.Wait([] {});

    EXPECT_FALSE(child.Running());
    ASSERT_TRUE(child.End().has_value());
    EXPECT_EQ(child.End()->exited, GetParam().end.exited);
    EXPECT_EQ(child.End()->exitCode, GetParam().end.exitCode);
    EXPECT_EQ(child.End()->signalNumber, GetParam().end.signalNumber);
    EXPECT_EQ(child.ErrorText(), GetParam().errorText);
    EXPECT_FALSE(HasChildren());
}

// Standard output never reaches ErrorText. An end by signal gives exited false and exit code 0,
// with 6 for the ABRT that the script sends itself. The megabyte case expects exactly
// kMostErrorBytes characters, so a child that writes past the limit must still run to its end.
INSTANTIATE_TEST_SUITE_P(
    Ends, ChildEndTest,
    ::testing::Values(
        EndCase{"ExitsWithZeroSilently", "echo only standard output\nexit 0\n", {true, 0, 0}, ""},
        EndCase{"ExitsWithOneAndAMessage",
                "echo 'sx.exe: \"in.asf\": unknown codec 0x2A' >&2\nexit 1\n",
                {true, 1, 0},
                "sx.exe: \"in.asf\": unknown codec 0x2A\n"},
        EndCase{"ExitsWithAnotherCode",
                "printf 'one\\ntwo\\n' >&2\nexit 3\n",
                {true, 3, 0},
                "one\ntwo\n"},
        // No core file: the scratch directory is the working directory of nothing here, but
        // the system may be set up to write cores anywhere.
        EndCase{"EndedByASignal",
                "ulimit -c 0\necho dying >&2\nkill -ABRT $$\n",
                {false, 0, 6},
                "dying\n"},
        // Far more than a pipe holds: the child must never block on it, and only the first
        // part is kept.
        EndCase{"WritesMoreThanIsKept",
                "head -c 1000000 /dev/zero | tr '\\0' x >&2\nexit 0\n",
                {true, 0, 0},
                std::string(ChildProcess::kMostErrorBytes, 'x')}),
    [](const ::testing::TestParamInfo<EndCase>& row) { return std::string(row.param.name); });

// One way for a start to be refused: how to prepare the scratch directory and what to start, and
// the errno that StartError must give.
struct RefusalCase {
    const char* name;
    // Prepares the scratch directory; gives the program and working directory to start.
    std::function<std::pair<std::string, std::optional<std::string>>(
        const testsupport::ScratchDirectory&)>
        prepare;
    int error;

    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class ChildRefusedTest : public ChildProcessTest,
                         public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ChildRefusedTest, GivesTheErrorAtOnceAndLeavesNoProcess) {
    // Created first so that the cases can refer to probe.sh or change its mode.
    Script("probe.sh", "exit 0\n");
    const auto [program, workingDirectory] = GetParam().prepare(dir_);

    ChildProcess child(program, {"-wave", "x"}, workingDirectory);

    // A refusal is known as soon as the constructor returns, with no End and no child process left
    // to reap.
    EXPECT_FALSE(child.Started());
    EXPECT_EQ(child.StartError(), GetParam().error);
    EXPECT_FALSE(child.Running());
    EXPECT_FALSE(child.End().has_value());
    EXPECT_FALSE(HasChildren());
}

// The bare name sh is not looked up on PATH when a working directory is given; it is resolved only
// in that directory, so it gives ENOENT. A directory gives EACCES, as execve reports for it. A
// file whose bytes no loader accepts gives ENOEXEC. A working directory that does not exist gives
// ENOENT.
INSTANTIATE_TEST_SUITE_P(
    Programs, ChildRefusedTest,
    ::testing::Values(
        RefusalCase{"MissingFile",
                    [](const testsupport::ScratchDirectory& dir) {
                        return std::pair{dir / "nothing.exe", std::optional<std::string>()};
                    },
                    ENOENT},
        RefusalCase{"BareNameFoundOnlyOnThePath",
                    [](const testsupport::ScratchDirectory& dir) {
                        return std::pair{std::string("sh"), std::optional(dir.Path())};
                    },
                    ENOENT},
        RefusalCase{"NotExecutable",
                    [](const testsupport::ScratchDirectory& dir) {
                        ::chmod((dir / "probe.sh").c_str(), 0644);
                        return std::pair{dir / "probe.sh", std::optional<std::string>()};
                    },
                    EACCES},
        RefusalCase{"NotAProgram",
                    [](const testsupport::ScratchDirectory& dir) {
                        testsupport::WriteFile(dir / "sx.exe", std::string("MZ\x90\0\3\0\0\0", 8));
                        ::chmod((dir / "sx.exe").c_str(), 0755);
                        return std::pair{dir / "sx.exe", std::optional<std::string>()};
                    },
                    ENOEXEC},
        RefusalCase{"Directory",
                    [](const testsupport::ScratchDirectory& dir) {
                        std::filesystem::create_directory(dir / "sx.exe");
                        return std::pair{dir / "sx.exe", std::optional<std::string>()};
                    },
                    EACCES},
        RefusalCase{"MissingWorkingDirectory",
                    [](const testsupport::ScratchDirectory& dir) {
                        return std::pair{std::string("probe.sh"), std::optional(dir / "gone/")};
                    },
                    ENOENT}),
    [](const ::testing::TestParamInfo<RefusalCase>& row) { return std::string(row.param.name); });

// The script waits for a file named go, which only the first pump call creates, so a Wait that
// blocked without pumping would never return.
TEST_F(ChildProcessTest, WaitPumpsUntilTheChildEnds) {
    // The child ends only once the pump has run: the wait must pump while it runs.
    const std::string script =
        Script("child.sh", "while [ ! -e go ]; do sleep 0.01; done\necho done >&2\n");
    ChildProcess child(script, {}, dir_.Path());
    int pumps = 0;

    child.Wait([&] {
        if (++pumps == 1) {
            testsupport::WriteFile(dir_ / "go", "");
        }
    });

    EXPECT_GE(pumps, 1);
    ASSERT_TRUE(child.End().has_value());
    EXPECT_EQ(child.End()->exitCode, 0);
    // Only what went to standard error is captured, here the single line the script echoes there.
    EXPECT_EQ(child.ErrorText(), "done\n");
}

TEST_F(ChildProcessTest, KillAsksTheChildToEnd) {
    // exec replaces the shell with sleep in the same process, so the SIGTERM from Kill lands on
    // sleep itself.
    const std::string script = Script("child.sh", "exec sleep 600\n");
    ChildProcess child(script, {}, std::nullopt);
    ASSERT_TRUE(child.Running());

    child.Kill();
    child.Wait([] {});

    ASSERT_TRUE(child.End().has_value());
    EXPECT_FALSE(child.End()->exited);
    // Ended by the signal rather than exiting, and reaped by the wait.
    EXPECT_EQ(child.End()->signalNumber, SIGTERM);
    EXPECT_FALSE(HasChildren());
}

// A child still running when its object goes is ended and reaped, also one that ignores the
// request to end (after the grace period).
class DestroyedWhileRunningTest : public ChildProcessTest,
                                  public ::testing::WithParamInterface<const char*> {};

TEST_P(DestroyedWhileRunningTest, EndsTheChildAndReapsIt) {
    const std::string script =
        Script("child.sh",
               std::string(GetParam()) + "echo $$ > pid.tmp\nmv pid.tmp pid\nexec sleep 600\n");
    pid_t pid = 0;
    {
        // Destroyed at the end of this block while the child is still sleeping.
        ChildProcess child(script, {}, dir_.Path());
        ASSERT_TRUE(testsupport::WaitUntil([&] { return testsupport::Exists(dir_ / "pid"); }));
        pid = std::stoi(testsupport::ReadFile(dir_ / "pid"));
        ASSERT_TRUE(child.Running());
    }
    EXPECT_FALSE(HasChildren());
    // Signal 0 only tests whether the pid exists, which fails once the child has ended and been
    // reaped.
    EXPECT_NE(::kill(pid, 0), 0) << "the child is gone";
}

// The second value makes the shell ignore SIGTERM before exec, and an ignored signal stays ignored
// in sleep, so the request to end has no effect there.
INSTANTIATE_TEST_SUITE_P(Children, DestroyedWhileRunningTest,
                         ::testing::Values("", "trap '' TERM\n"),
                         [](const ::testing::TestParamInfo<const char*>& row) {
                             // Names are chosen by index because the script prefixes cannot serve
                             // as test names.
                             return std::string(row.index == 0 ? "EndsWhenAsked"
                                                               : "IgnoresTheRequestToEnd");
                         });

}  // namespace
