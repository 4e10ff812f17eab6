// What the built sx.exe does with whatever stands at the output name: nothing, a file (also one
// with a narrow mode), a symbolic link, links that must stay (into /proc and /dev, in a
// read-only directory, and in /dev itself), a named pipe, /dev/null and /dev/full, a directory, a
// socket, a name in a read-only directory, and names of the longest lengths a file system takes.
// Each row checks the exit code, the message and what stands at the name afterwards, and that no
// temporary file is left beside it. A write that fails half way keeps the older file. Every row
// holds for a WAV output and for a FLAC output alike.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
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

    // A symbolic link that must stay as it was: the same link text.
    void ExpectLink(const std::string& path, const std::string& text) const {
        EXPECT_TRUE(S_ISLNK(ModeOf(path)));
        EXPECT_EQ(fs::read_symlink(path), text);
    }

    testsupport::ScratchDirectory dir_;
    std::string wav_;  // the output the converter must write: a WAV or a FLAC file
    std::string inputOption_;
    int readerFd_ = -1;
    std::string standardOutput_;  // what the converter wrote to its standard output, a file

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
    // The converter's standard output is a file here; the link names it.
    {"OwnLinkToTheStandardOutputDescriptorIsWrittenThroughAndKept",
     [](OutputTargets& t) {
         EXPECT_EQ(::symlink("/proc/self/fd/1", t.In("out.wav").c_str()), 0);
         return std::string("out.wav");
     },
     0, "",
     [](OutputTargets& t, const std::string& out) {
         t.ExpectLink(t.In(out), "/proc/self/fd/1");
         EXPECT_EQ(t.standardOutput_, t.wav_);
     }},
    {"OwnLinkToDevStdoutIsWrittenThroughAndKept",
     [](OutputTargets& t) {
         EXPECT_EQ(::symlink("/dev/stdout", t.In("out.wav").c_str()), 0);
         return std::string("out.wav");
     },
     0, "",
     [](OutputTargets& t, const std::string& out) {
         t.ExpectLink(t.In(out), "/dev/stdout");
         EXPECT_EQ(t.standardOutput_, t.wav_);
     }},
    {"OwnLinkToAClosedDescriptorIsRefusedAndKept",
     [](OutputTargets& t) {
         EXPECT_EQ(::symlink("/proc/self/fd/9", t.In("out.wav").c_str()), 0);
         return std::string("out.wav");
     },
     1, "cannot create output \"out.wav\": No such file or directory",
     [](OutputTargets& t, const std::string& out) { t.ExpectLink(t.In(out), "/proc/self/fd/9"); }},
    {"LinkInAReadOnlyDirectoryIsWrittenThroughAndKept",
     [](OutputTargets& t) {
         fs::create_directory(t.In("locked"));
         t.WriteOlder("song.wav", 0640);
         EXPECT_EQ(::symlink("../song.wav", t.In("locked/out.wav").c_str()), 0);
         EXPECT_EQ(::chmod(t.In("locked").c_str(), 0555), 0);
         return std::string("locked/out.wav");
     },
     0, "",
     [](OutputTargets& t, const std::string& out) {
         t.ExpectLink(t.In(out), "../song.wav");
         // Written into: the file keeps its mode.
         t.ExpectWav(t.In("song.wav"), 0640);
         EXPECT_EQ(TemporaryFiles(t.In("locked")), std::vector<std::string>{});
         ::chmod(t.In("locked").c_str(), 0755);
     },
     true},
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
    standardOutput_ = converter.Output();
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

// A link that lives in /dev is the system's: it stays, and the file it leads to gets the WAV,
// also when that file is the converter's standard output. The links are made in a private mount
// namespace, in a file system of the test's own over /dev/shm, so that nothing of the real /dev
// can be touched; where no namespace can be made (not root), the test is skipped.
TEST_F(OutputTargets, ALinkThatLivesInDevIsWrittenThroughAndKept) {
    Prepare(kFormats[0]);
    const std::string song = In("song.wav");
    WriteOlder("song.wav", 0644);
    const std::string report = In("report");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr int kNoNamespace = 77;
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/dev/shm", "tmpfs", 0, "size=1m") != 0 ||
            ::symlink(song.c_str(), "/dev/shm/song.wav") != 0 ||
            ::symlink("/proc/self/fd/1", "/dev/shm/stdout") != 0) {
            ::_exit(kNoNamespace);
        }
        std::ofstream out(report);
        for (const std::string output : {"/dev/shm/song.wav", "/dev/shm/stdout"}) {
            const std::string printed = In(fs::path(output).filename().string() + ".out");
            const pid_t converter = ::fork();
            if (converter == 0) {
                const int fd = ::open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0 || ::chdir(dir_.Path().c_str()) != 0) {
                    ::_exit(126);
                }
                const std::string option = "-=" + output;
                ::execl(SX_EXE, SX_EXE, "-wave", "in.asf", option.c_str(), nullptr);
                ::_exit(127);
            }
            int status = 0;
            ::waitpid(converter, &status, 0);
            struct stat link {};
            out << output << ": exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ", "
                << (::lstat(output.c_str(), &link) == 0 && S_ISLNK(link.st_mode) ? "link kept"
                                                                                 : "link gone")
                << "\n";
        }
        out.close();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "no private mount namespace can be made here";
    }
    EXPECT_EQ(testsupport::ReadFile(report),
              "/dev/shm/song.wav: exit 0, link kept\n/dev/shm/stdout: exit 0, link kept\n");
    ExpectWav(song, 0644);
    EXPECT_EQ(testsupport::ReadFile(In("stdout.out")), wav_);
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
