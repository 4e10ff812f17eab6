// A stand-in for the converter sx.exe, for the tests and the play benchmark. It takes the
// converter's arguments (-wave <input> -=<output>) and behaves as the file "standin.mode"
// beside it says (the directory of argv[0], taken relative to the working directory):
//
//   wav   (also when there is no mode file) writes StandInWavFor(input) to output at once;
//   slow  creates output, writes the header, holds the file open until a file
//         "standin.release" appears beside it, then writes the rest and closes it;
//   stubborn  as slow, but ignores SIGTERM, as a converter that hangs would: only SIGKILL
//         ends it before the release;
//   exit  exits at once, with status 0, without writing anything;
//   fail  writes to standard error the one line that sx.exe writes for a codec it does not
//         decode, and exits with status 1 without writing anything;
//   mute  exits with status 1 without writing anything, to standard error or elsewhere;
//   crash creates output, writes the first bytes of the WAV file into it and aborts, as a
//         converter that writes its output in place and dies midway would leave it;
//   input takes the mode of this run from the input's first line ("fail\n..." fails, and so
//         on; a first line that names no mode counts as wav; a leading "SCHl" is passed
//         over), for batches whose streams are to fare differently.
//
// It first appends its process id and a newline to "standin.pid" beside it. When done it
// appends one line to "standin.log" beside it: the working directory, each
// argument, and whether output existed when it started, separated by tabs, with tab, newline
// and '%' written as %09, %0A and %25.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/ConverterArguments.h"
#include "tests/support/FileContents.h"
#include "tests/support/StandIn.h"
#include "tests/support/StandInWav.h"
#include "tests/support/WaitUntil.h"

namespace {

using testsupport::Exists;

using testsupport::ReadFile;

std::string Escaped(const std::string& field) {
    std::string out;
    for (const char c : field) {
        if (c == '\t') {
            out += "%09";
        } else if (c == '\n') {
            out += "%0A";
        } else if (c == '%') {
            out += "%25";
        } else {
            out += c;
        }
    }
    return out;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Waits for the release file, but not for ever: a test that failed before releasing must not
// leave the stand-in behind.
void WaitForRelease(const std::string& releasePath) {
    testsupport::WaitUntil([&] { return Exists(releasePath); }, std::chrono::minutes(2));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string directory = testsupport::DirectoryOfProgram(argv[0]);
    std::ofstream(directory + "standin.pid", std::ios::app) << ::getpid() << '\n';
    std::string mode = ReadFile(directory + "standin.mode");
    while (!mode.empty() && (mode.back() == '\n' || mode.back() == ' ')) {
        mode.pop_back();
    }

    const std::optional<testsupport::ConverterFiles> files =
        testsupport::ConverterFilesOf(argc, argv);
    if (files && mode == "input") {
        std::string input = ReadFile(files->input);
        // A stream cut from a container begins with its start marker; its mode follows.
        if (input.rfind("SCHl", 0) == 0) {
            input.erase(0, 4);
        }
        mode = input.substr(0, input.find('\n'));
    }

    // Before the output exists, so that a test that sees the output knows the signal ignored.
    if (mode == "stubborn") {
        std::signal(SIGTERM, SIG_IGN);
    }

    std::string line;
    char cwd[4096] = {};
    line += Escaped(::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?");
    for (int i = 1; i < argc; ++i) {
        line += '\t' + Escaped(argv[i]);
    }
    const std::string output = files ? files->output : std::string();
    line += files && Exists(output) ? "\texisted" : "\tnew";

    int status = files ? 0 : 2;
    if (files && mode == "fail") {
        std::fprintf(stderr, "sx.exe: \"%s\": %s\n", files->input.c_str(),
                     testsupport::kStandInFailure);
        status = 1;
    } else if (files && mode == "mute") {
        status = 1;
    } else if (files && mode != "exit") {
        const std::string wav = testsupport::StandInWavFor(ReadFile(files->input));
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            status = 1;
        } else {
            constexpr std::size_t kHeaderBytes = 44;
            if (mode == "crash") {
                WriteAll(fd, wav.substr(0, kHeaderBytes));
                const rlimit noCore{0, 0};
                ::setrlimit(RLIMIT_CORE, &noCore);
                std::abort();
            }
            if (mode == "slow" || mode == "stubborn") {
                WriteAll(fd, wav.substr(0, kHeaderBytes));
                WaitForRelease(directory + "standin.release");
                WriteAll(fd, wav.substr(kHeaderBytes));
            } else {
                WriteAll(fd, wav);
            }
            ::close(fd);
        }
    }

    std::ofstream(directory + "standin.log", std::ios::app | std::ios::binary) << line << '\n';
    return status;
}
