// What the built sx.exe takes as its input: a regular file, a named pipe that a program writes
// to, and standard input ("-") from a file or a pipe; and what it refuses at once, without
// waiting or reading: a pipe that nobody writes to, a device, a socket, a terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "sx/program/tests/ProgramTestSupport.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/sx/ConverterProcess.h"

namespace sx {
namespace {

using namespace programtest;

class InputKinds;

struct Input {
    std::string argument;
    int standardInput = -1;  // -1: /dev/null
};

struct InputCase {
    std::string name;
    // Puts the input in place; descriptors it opens go to InputKinds::Keep.
    std::function<Input(InputKinds&)> arrange;
    int exitCode;
    std::string message;  // a part of standard error; empty: a WAV file and no message
};

void PrintTo(const InputCase& row, std::ostream* os) {
    *os << row.name;
}

class InputKinds : public ::testing::TestWithParam<InputCase> {
  public:
    void SetUp() override { testsupport::WriteFile(In("in.asf"), stream_.bytes); }
    void TearDown() override {
        for (const int fd : kept_) {
            ::close(fd);
        }
    }

    std::string In(const std::string& name) const { return dir_ / name; }
    // Keeps a descriptor open until the test ends and returns it.
    int Keep(int fd) {
        EXPECT_GE(fd, 0);
        kept_.push_back(fd);
        return fd;
    }

    // Runs the converter on input and checks the outcome.
    void Convert(const Input& input, int exitCode, const std::string& message) {
        testsupport::ConverterProcess converter(
            {SX_EXE, {"-wave", input.argument, "-=out.wav"}, dir_.Path(), input.standardInput});
        ASSERT_TRUE(converter.Wait()) << "the converter waits for its input";
        EXPECT_EQ(converter.ExitCode(), exitCode) << converter.Errors();
        if (message.empty()) {
            EXPECT_EQ(converter.Errors(), "");
            EXPECT_EQ(testsupport::ReadFile(In("out.wav")), stream_.wav);
        } else {
            EXPECT_NE(converter.Errors().find("sx.exe: " + message), std::string::npos)
                << converter.Errors();
            EXPECT_FALSE(testsupport::Exists(In("out.wav")));
        }
    }

    const SmallStream stream_;
    testsupport::ScratchDirectory dir_;

  private:
    std::vector<int> kept_;
};

const std::vector<InputCase> kInputCases{
    {"RegularFile", [](InputKinds&) { return Input{"in.asf"}; }, 0, ""},
    {"NamedPipeWithoutAWriter",
     [](InputKinds& t) {
         EXPECT_EQ(::mkfifo(t.In("pipe.asf").c_str(), 0644), 0);
         return Input{"pipe.asf"};
     },
     1, "cannot open input \"pipe.asf\": it is a named pipe that no program writes to"},
    {"CharacterDevice", [](InputKinds&) { return Input{"/dev/zero"}; }, 1,
     "cannot open input \"/dev/zero\": it is a character device"},
    {"Socket",
     [](InputKinds& t) {
         EXPECT_TRUE(MakeSocket(t.In("socket.asf")));
         return Input{"socket.asf"};
     },
     1, "cannot open input \"socket.asf\": it is a socket"},
    {"StandardInputFromAFile",
     [](InputKinds& t) {
         return Input{"-", t.Keep(::open(t.In("in.asf").c_str(), O_RDONLY))};
     },
     0, ""},
    {"StandardInputFromAPipe",
     [](InputKinds& t) {
         int ends[2];
         EXPECT_EQ(::pipe(ends), 0);
         t.Keep(ends[0]);
         EXPECT_EQ(::write(ends[1], t.stream_.bytes.data(), t.stream_.bytes.size()),
                   static_cast<ssize_t>(t.stream_.bytes.size()));
         ::close(ends[1]);
         return Input{"-", ends[0]};
     },
     0, ""},
    {"StandardInputFromATerminal",
     [](InputKinds& t) {
         const int master = t.Keep(::posix_openpt(O_RDWR | O_NOCTTY));
         EXPECT_EQ(::grantpt(master), 0);
         EXPECT_EQ(::unlockpt(master), 0);
         return Input{"-", t.Keep(::open(::ptsname(master), O_RDWR | O_NOCTTY))};
     },
     1, "cannot open input \"-\": standard input is a terminal"},
    {"StandardInputFromADevice",
     [](InputKinds& t) {
         return Input{"-", t.Keep(::open("/dev/zero", O_RDONLY))};
     },
     1, "cannot open input \"-\": standard input is a character device"},
};

TEST_P(InputKinds, ReadsOrRefusesWithoutWaiting) {
    const InputCase& row = GetParam();
    Convert(row.arrange(*this), row.exitCode, row.message);
}

INSTANTIATE_TEST_SUITE_P(Kinds, InputKinds, ::testing::ValuesIn(kInputCases),
                         [](const auto& row) { return row.param.name; });

// A pipe whose writer is there when the converter opens it is read to its end, also when the
// writer has written nothing yet.
TEST_F(InputKinds, NamedPipeWithAWriterIsReadToItsEnd) {
    const std::string pipe = In("pipe.asf");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // Open for reading and writing, so that it neither waits for a reader nor is one that reads.
    const int writer = ::open(pipe.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    testsupport::ConverterProcess converter(
        {SX_EXE, {"-wave", "pipe.asf", "-=out.wav"}, dir_.Path()});
    // Once the converter has taken everything out of the pipe, closing the last writer ends its
    // input.
    ASSERT_EQ(::write(writer, stream_.bytes.data(), stream_.bytes.size()),
              static_cast<ssize_t>(stream_.bytes.size()));
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        int waiting = -1;
        return ::ioctl(writer, FIONREAD, &waiting) == 0 && waiting == 0;
    }));
    ::close(writer);
    ASSERT_TRUE(converter.Wait());
    EXPECT_EQ(converter.ExitCode(), 0) << converter.Errors();
    EXPECT_EQ(testsupport::ReadFile(In("out.wav")), stream_.wav);
}

}  // namespace
}  // namespace sx
