// What the built sx.exe does with whatever stands at the output name: nothing, a file (also one
// with a narrow mode), a symbolic link, a named pipe, /dev/null and /dev/full, a directory, a
// socket, a name in a read-only directory, and names of the longest lengths a file system takes.
// Each row checks the exit code, the message and what stands at the name afterwards, and that no
// temporary file is left beside it. A write that fails half way keeps the older file. Every row
// holds for a WAV output and for a FLAC output alike.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "sx/codecs/Decoder.h"
#include "sx/program/tests/ProgramTestSupport.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/sx/ConverterProcess.h"

namespace sx {
namespace {

namespace fs = std::filesystem;

using namespace programtest;

constexpr mode_t kTestUmask = 022;

class OutputTargets;

struct TargetCase {
    std::string name;
    // Puts in place what stands at the output name and returns the output argument.
    std::function<std::string(OutputTargets&)> arrange;
    int exitCode;
    std::string message;  // a part of standard error; empty: standard error stays empty
    // Checks what stands at the output name afterwards.
    std::function<void(OutputTargets&, const std::string& output)> check;
    bool withoutPermissionOverride = false;
};

void PrintTo(const TargetCase& row, std::ostream* os) {
    *os << row.name;
}

// The two outputs: the option that names the input, and the file the converter must make.
struct Format {
    std::string name;
    std::string inputOption;
    OutputFormat format;
};

const std::vector<Format> kFormats{{"Wav", "-wave", OutputFormat::Wav},
                                   {"Flac", "-flac", OutputFormat::Flac}};

void PrintTo(const Format& format, std::ostream* os) {
    *os << format.name;
}

class OutputTargets : public ::testing::Test {
  public:
    void SetUp() override { previousUmask_ = ::umask(kTestUmask); }
    // Puts the input in place and finds what the converter must write for it.
    void Prepare(const Format& format) {
        const SmallStream stream;
        testsupport::WriteFile(dir_ / "in.asf", stream.bytes);
        OutputOptions options;
        options.format = format.format;
        const std::vector<std::uint8_t> bytes(stream.bytes.begin(), stream.bytes.end());
        wav_ = Text(DecodeToMemory(bytes, options).bytes);
        inputOption_ = format.inputOption;
        ASSERT_FALSE(wav_.empty());
    }
    void TearDown() override {
        ::umask(previousUmask_);
        if (readerFd_ >= 0) {
            ::close(readerFd_);
        }
    }

    std::string In(const std::string& name) const { return dir_ / name; }
    void WriteOlder(const std::string& name, mode_t mode) {
        testsupport::WriteFile(In(name), "older");
        ASSERT_EQ(::chmod(In(name).c_str(), mode), 0);
    }
    void ExpectWav(const std::string& path, mode_t mode) const {
        EXPECT_EQ(testsupport::ReadFile(path), wav_);
        EXPECT_TRUE(S_ISREG(ModeOf(path)));
        EXPECT_EQ(ModeOf(path) & 07777, mode) << std::oct << (ModeOf(path) & 07777);
    }

    testsupport::ScratchDirectory dir_;
    std::string wav_;  // the output the converter must write: a WAV or a FLAC file
    std::string inputOption_;
    int readerFd_ = -1;

  private:
    mode_t previousUmask_ = 0;
};

class OutputTargetRows : public OutputTargets,
                         public ::testing::WithParamInterface<std::tuple<TargetCase, Format>> {
  public:
    void SetUp() override {
        OutputTargets::SetUp();
        Prepare(std::get<1>(GetParam()));
    }
};

// A name of `bytes` bytes ending in ".wav".
std::string LongName(std::size_t bytes) {
    return std::string(bytes - 4, 'n') + ".wav";
}

const std::vector<TargetCase> kTargetCases{
    {"Absent", [](OutputTargets&) { return std::string("out.wav"); }, 0, "",
     [](OutputTargets& t, const std::string& out) { t.ExpectWav(t.In(out), 0644); }},
    {"RegularFile",
     [](OutputTargets& t) {
         t.WriteOlder("out.wav", 0644);
         return std::string("out.wav");
     },
     0, "", [](OutputTargets& t, const std::string& out) { t.ExpectWav(t.In(out), 0644); }},
    {"FileOfMode600KeepsItsMode",
     [](OutputTargets& t) {
         t.WriteOlder("out.wav", 0600);
         return std::string("out.wav");
     },
     0, "", [](OutputTargets& t, const std::string& out) { t.ExpectWav(t.In(out), 0600); }},
    {"FileOfMode664KeepsTheBitsTheUmaskWouldClear",
     [](OutputTargets& t) {
         t.WriteOlder("out.wav", 0664);
         return std::string("out.wav");
     },
     0, "", [](OutputTargets& t, const std::string& out) { t.ExpectWav(t.In(out), 0664); }},
    {"SymbolicLinkIsReplacedAndItsTargetKept",
     [](OutputTargets& t) {
         testsupport::WriteFile(t.In("target.wav"), "target");
         EXPECT_EQ(::symlink("target.wav", t.In("out.wav").c_str()), 0);
         return std::string("out.wav");
     },
     0, "",
     [](OutputTargets& t, const std::string& out) {
         t.ExpectWav(t.In(out), 0644);
         EXPECT_EQ(testsupport::ReadFile(t.In("target.wav")), "target");
     }},
    {"SymbolicLinkToANamedPipeIsWrittenThroughAndKept",
     [](OutputTargets& t) {
         EXPECT_EQ(::mkfifo(t.In("pipe").c_str(), 0644), 0);
         EXPECT_EQ(::symlink("pipe", t.In("out.wav").c_str()), 0);
         t.readerFd_ = ::open(t.In("pipe").c_str(), O_RDONLY | O_NONBLOCK);
         EXPECT_GE(t.readerFd_, 0);
         return std::string("out.wav");
     },
     0, "",
     [](OutputTargets& t, const std::string& out) {
         EXPECT_TRUE(S_ISLNK(ModeOf(t.In(out))));
         std::string received(t.wav_.size() + 1, '\0');
         const ssize_t got = ::read(t.readerFd_, received.data(), received.size());
         ASSERT_GE(got, 0) << std::strerror(errno);
         received.resize(static_cast<std::size_t>(got));
         EXPECT_EQ(received, t.wav_);
     }},
    {"SymbolicLinkToDevNullIsWrittenThroughAndKept",
     [](OutputTargets& t) {
         EXPECT_EQ(::symlink("/dev/null", t.In("out.wav").c_str()), 0);
         return std::string("out.wav");
     },
     0, "",
     [](OutputTargets& t, const std::string& out) {
         EXPECT_TRUE(S_ISLNK(ModeOf(t.In(out))));
         EXPECT_EQ(fs::read_symlink(t.In(out)), "/dev/null");
     }},
    {"SymbolicLinkToADirectoryIsRefusedAndKept",
     [](OutputTargets& t) {
         fs::create_directory(t.In("music"));
         EXPECT_EQ(::symlink("music", t.In("out.wav").c_str()), 0);
         return std::string("out.wav");
     },
     1, "cannot create output \"out.wav\": Is a directory",
     [](OutputTargets& t, const std::string& out) {
         EXPECT_TRUE(S_ISLNK(ModeOf(t.In(out))));
         EXPECT_TRUE(fs::is_empty(t.In("music")));
     }},
    {"NamedPipeWithAReaderIsWrittenInto",
     [](OutputTargets& t) {
         EXPECT_EQ(::mkfifo(t.In("out.wav").c_str(), 0644), 0);
         // The whole WAV file fits into the pipe, so the converter ends before it is read.
         t.readerFd_ = ::open(t.In("out.wav").c_str(), O_RDONLY | O_NONBLOCK);
         EXPECT_GE(t.readerFd_, 0);
         return std::string("out.wav");
     },
     0, "",
     [](OutputTargets& t, const std::string& out) {
         EXPECT_TRUE(S_ISFIFO(ModeOf(t.In(out))));
         std::string received(t.wav_.size() + 1, '\0');
         const ssize_t got = ::read(t.readerFd_, received.data(), received.size());
         ASSERT_GE(got, 0) << std::strerror(errno);
         received.resize(static_cast<std::size_t>(got));
         EXPECT_EQ(received, t.wav_);
     }},
    {"NamedPipeWithoutAReaderIsRefused",
     [](OutputTargets& t) {
         EXPECT_EQ(::mkfifo(t.In("out.wav").c_str(), 0644), 0);
         return std::string("out.wav");
     },
     1, "cannot create output \"out.wav\": it is a named pipe that no program reads from",
     [](OutputTargets& t, const std::string& out) { EXPECT_TRUE(S_ISFIFO(ModeOf(t.In(out)))); }},
    {"DevNullIsWrittenIntoNotReplaced",
     [](OutputTargets&) {
         struct stat info {};
         EXPECT_EQ(::stat("/dev/null", &info), 0);
         EXPECT_TRUE(S_ISCHR(info.st_mode));
         return std::string("/dev/null");
     },
     0, "",
     [](OutputTargets&, const std::string& out) {
         struct stat info {};
         ASSERT_EQ(::lstat(out.c_str(), &info), 0);
         EXPECT_TRUE(S_ISCHR(info.st_mode));
         EXPECT_EQ(info.st_rdev, ::makedev(1, 3));
     }},
    {"DeviceThatFailsWritesIsReported", [](OutputTargets&) { return std::string("/dev/full"); }, 1,
     "cannot write output \"/dev/full\": No space left on device",
     [](OutputTargets&, const std::string& out) { EXPECT_TRUE(S_ISCHR(ModeOf(out))); }},
    {"DirectoryIsRefused",
     [](OutputTargets& t) {
         fs::create_directory(t.In("out.wav"));
         testsupport::WriteFile(t.In("out.wav/inside"), "inside");
         return std::string("out.wav");
     },
     1, "cannot create output \"out.wav\": Is a directory",
     [](OutputTargets& t, const std::string& out) {
         EXPECT_EQ(testsupport::ReadFile(t.In(out + "/inside")), "inside");
     }},
    {"SocketIsRefused",
     [](OutputTargets& t) {
         EXPECT_TRUE(MakeSocket(t.In("out.wav")));
         return std::string("out.wav");
     },
     1, "cannot create output \"out.wav\": it is a socket",
     [](OutputTargets& t, const std::string& out) { EXPECT_TRUE(S_ISSOCK(ModeOf(t.In(out)))); }},
    {"ReadOnlyDirectoryRefusesAndKeepsTheOlderFile",
     [](OutputTargets& t) {
         fs::create_directory(t.In("locked"));
         t.WriteOlder("locked/out.wav", 0644);
         EXPECT_EQ(::chmod(t.In("locked").c_str(), 0555), 0);
         return std::string("locked/out.wav");
     },
     1, "cannot create output \"locked/out.wav\": Permission denied",
     [](OutputTargets& t, const std::string& out) {
         EXPECT_EQ(testsupport::ReadFile(t.In(out)), "older");
         EXPECT_EQ(TemporaryFiles(t.In("locked")), std::vector<std::string>{});
         ::chmod(t.In("locked").c_str(), 0755);
     },
     true},
    {"Name250Bytes", [](OutputTargets&) { return LongName(250); }, 0, "",
     [](OutputTargets& t, const std::string& out) { t.ExpectWav(t.In(out), 0644); }},
    {"Name255BytesReplacingAFile",
     [](OutputTargets& t) {
         t.WriteOlder(LongName(255), 0640);
         return LongName(255);
     },
     0, "", [](OutputTargets& t, const std::string& out) { t.ExpectWav(t.In(out), 0640); }},
    {"Name256BytesIsTooLong", [](OutputTargets&) { return LongName(256); }, 1,
     "cannot create output \"" + LongName(256) + "\": File name too long",
     [](OutputTargets& t, const std::string& out) {
         EXPECT_FALSE(testsupport::Exists(t.In(out)));
     }},
};

TEST_P(OutputTargetRows, WritesOrRefusesAsWhatStandsThereDemands) {
    const TargetCase& row = std::get<0>(GetParam());
    if (row.withoutPermissionOverride && !testsupport::CanRunWithoutPermissionOverride()) {
        GTEST_SKIP() << "running as root without CAP_SETPCAP: the converter cannot be made to "
                        "meet file permissions, so a read-only directory cannot be tested here";
    }
    const std::string output = row.arrange(*this);
    testsupport::ConverterProcess converter({SX_EXE,
                                             {inputOption_, "in.asf", "-=" + output},
                                             dir_.Path(),
                                             -1,
                                             row.withoutPermissionOverride});
    ASSERT_TRUE(converter.Wait());
    EXPECT_EQ(converter.ExitCode(), row.exitCode) << converter.Errors();
    if (row.message.empty()) {
        EXPECT_EQ(converter.Errors(), "");
    } else {
        EXPECT_NE(converter.Errors().find("sx.exe: " + row.message), std::string::npos)
            << converter.Errors();
    }
    row.check(*this, output);
    EXPECT_EQ(TemporaryFiles(dir_.Path()), std::vector<std::string>{});
}

class FailedWrites : public OutputTargets, public ::testing::WithParamInterface<Format> {
  public:
    void SetUp() override {
        OutputTargets::SetUp();
        Prepare(GetParam());
    }
};

// A write that fails half way, as on a full disk, leaves the older file and no temporary file.
TEST_P(FailedWrites, LeaveTheOlderFile) {
    WriteOlder("out.wav", 0600);
    testsupport::ConverterLaunch launch{SX_EXE, {inputOption_, "in.asf", "-=out.wav"}, dir_.Path()};
    launch.fileSizeLimitBytes = wav_.size() / 2;
    testsupport::ConverterProcess converter(launch);
    ASSERT_TRUE(converter.Wait());
    EXPECT_EQ(converter.ExitCode(), 1);
    EXPECT_EQ(converter.Errors(), "sx.exe: cannot write output \"out.wav\": File too large\n");
    EXPECT_EQ(testsupport::ReadFile(In("out.wav")), "older");
    EXPECT_EQ(ModeOf(In("out.wav")) & 07777, 0600u);
    EXPECT_EQ(TemporaryFiles(dir_.Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(WhatStandsAtTheName, OutputTargetRows,
                         ::testing::Combine(::testing::ValuesIn(kTargetCases),
                                            ::testing::ValuesIn(kFormats)),
                         [](const auto& row) {
                             return std::get<0>(row.param).name + std::get<1>(row.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(Formats, FailedWrites, ::testing::ValuesIn(kFormats),
                         [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace sx
