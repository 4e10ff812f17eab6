// Conversions that end before their time. SIGTERM, SIGHUP and SIGINT remove the temporary file
// and end the converter by the same signal; after SIGKILL, which no program can catch, the next
// conversion in the directory removes the file left behind, but never one that a running
// converter holds. The converter gets a long stream through a named pipe and only half of it, so
// that it is certainly still at work, with a large temporary file, when the signal comes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "sx/program/tests/ProgramTestSupport.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/sx/ConverterProcess.h"

namespace sx {
namespace {

using namespace programtest;

// How much of its temporary file the converter must have written before the signal: a WAV file
// of half the stream holds more than 2 MB, a FLAC file of it about a third of that.
constexpr std::uintmax_t kWrittenBeforeSignalBytes = 1 << 20;
constexpr std::uintmax_t kFlacWrittenBeforeSignalBytes = 256 << 10;

// About 4.8 MB of 16-bit stereo PCM: 600 blocks of 2000 samples per channel.
const std::string& LongStream() {
    static const std::string stream = [] {
        testsupport::StreamRecipe recipe;
        recipe.kind = testsupport::StreamKind::Pcm16Interleaved;
        recipe.channels = 2;
        recipe.blockCounts.assign(600, 2000);
        return Text(testsupport::EncodeStream(recipe).bytes);
    }();
    return stream;
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return false;  // the converter has gone
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A converter in `directory` writing out.wav (a FLAC file with `flac`) from the long stream, which
// it reads through the named pipe long.asf. Start() returns once it has half of the stream and
// has written more than kWrittenBeforeSignalBytes (kFlacWrittenBeforeSignalBytes) into its
// temporary file; it then waits for the rest.
class StalledConversion {
  public:
    explicit StalledConversion(const std::string& directory, bool flac = false)
        : directory_(directory), flac_(flac) {}
    ~StalledConversion() {
        if (writer_ >= 0) {
            ::close(writer_);
        }
        if (feeder_.joinable()) {
            feeder_.join();
        }
    }

    bool Start() {
        const std::string pipe = directory_ + "long.asf";
        if (::mkfifo(pipe.c_str(), 0644) != 0) {
            ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
            return false;
        }
        // A writer that is there when the converter opens the pipe, without waiting for it.
        const int holder = ::open(pipe.c_str(), O_RDWR | O_CLOEXEC);
        converter_ = std::make_unique<testsupport::ConverterProcess>(testsupport::ConverterLaunch{
            SX_EXE, {flac_ ? "-flac" : "-wave", "long.asf", "-=out.wav"}, directory_});
        const bool created = testsupport::WaitUntil(
            [&] { return !TemporaryFiles(directory_).empty() || converter_->Ended(); });
        if (!created || converter_->Ended()) {
            ADD_FAILURE() << "no temporary file: " << converter_->Errors();
            ::close(holder);
            return false;
        }
        temporary_ = directory_ + TemporaryFiles(directory_).front();
        // The converter reads the pipe now. The test's own writer takes over from the holder, so
        // that the pipe breaks, rather than fills, when the converter ends.
        writer_ = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
        ::close(holder);
        const std::string& stream = LongStream();
        feeder_ =
            std::thread([this, &stream] { WriteAll(writer_, stream.data(), stream.size() / 2); });
        const std::uintmax_t enough =
            flac_ ? kFlacWrittenBeforeSignalBytes : kWrittenBeforeSignalBytes;
        if (!testsupport::WaitUntil([&] { return WrittenBytes() >= enough; })) {
            ADD_FAILURE() << "the temporary file holds only " << WrittenBytes() << " bytes";
            return false;
        }
        return true;
    }

    // Sends the second half of the stream and ends the input.
    void FeedTheRest() {
        feeder_.join();
        const std::string& stream = LongStream();
        const std::size_t half = stream.size() / 2;
        EXPECT_TRUE(WriteAll(writer_, stream.data() + half, stream.size() - half));
        ::close(writer_);
        writer_ = -1;
    }

    testsupport::ConverterProcess& Converter() { return *converter_; }
    const std::string& Temporary() const { return temporary_; }

  private:
    std::uintmax_t WrittenBytes() const {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(temporary_, error);
        return error ? 0 : size;
    }

    std::string directory_;
    bool flac_;
    std::unique_ptr<testsupport::ConverterProcess> converter_;
    std::string temporary_;
    int writer_ = -1;
    std::thread feeder_;
};

class ConversionEnds : public ::testing::Test {
  protected:
    // A write into a pipe whose converter has ended must fail, not end the test.
    void SetUp() override { previousPipeAction_ = std::signal(SIGPIPE, SIG_IGN); }
    void TearDown() override { std::signal(SIGPIPE, previousPipeAction_); }

    // Runs a whole conversion of a small stream in the directory, into other.wav.
    void ConvertAnotherStream() {
        testsupport::WriteFile(dir_ / "small.asf", SmallStream().bytes);
        testsupport::ConverterProcess other(
            {SX_EXE, {"-wave", "small.asf", "-=other.wav"}, dir_.Path()});
        ASSERT_TRUE(other.Wait());
        EXPECT_EQ(other.ExitCode(), 0) << other.Errors();
    }

    testsupport::ScratchDirectory dir_;

  private:
    void (*previousPipeAction_)(int) = SIG_DFL;
};

// The signal, and whether the output is a FLAC file.
class CaughtSignal : public ConversionEnds,
                     public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(CaughtSignal, RemovesTheTemporaryFileAndEndsByTheSignal) {
    const auto [signal, flac] = GetParam();
    testsupport::WriteFile(dir_ / "out.wav", "older");
    StalledConversion conversion(dir_.Path(), flac);
    ASSERT_TRUE(conversion.Start());

    ASSERT_EQ(::kill(conversion.Converter().Pid(), signal), 0);
    ASSERT_TRUE(conversion.Converter().Wait());

    EXPECT_EQ(conversion.Converter().EndingSignal(), signal)
        << "exit code " << conversion.Converter().ExitCode();
    EXPECT_EQ(TemporaryFiles(dir_.Path()), std::vector<std::string>{});
    EXPECT_EQ(testsupport::ReadFile(dir_ / "out.wav"), "older");
}

INSTANTIATE_TEST_SUITE_P(Signals, CaughtSignal,
                         ::testing::Combine(::testing::Values(SIGTERM, SIGHUP, SIGINT),
                                            ::testing::Bool()),
                         [](const auto& row) {
                             return std::string(sigabbrev_np(std::get<0>(row.param))) +
                                    (std::get<1>(row.param) ? "Flac" : "Wav");
                         });

TEST_F(ConversionEnds, AfterSigkillTheNextConversionRemovesTheStaleFile) {
    testsupport::WriteFile(dir_ / "out.wav", "older");
    // Names of other kinds, which are not the converter's to remove.
    testsupport::WriteFile(dir_ / ".sx-notes.tmp", "notes");
    testsupport::WriteFile(dir_ / ".sx-0123456789ABCDEF.tmp", "upper case");
    std::string left;
    {
        StalledConversion conversion(dir_.Path());
        ASSERT_TRUE(conversion.Start());
        ASSERT_EQ(::kill(conversion.Converter().Pid(), SIGKILL), 0);
        ASSERT_TRUE(conversion.Converter().Wait());
        EXPECT_EQ(conversion.Converter().EndingSignal(), SIGKILL);
        left = conversion.Temporary();
    }
    ASSERT_TRUE(testsupport::Exists(left)) << "SIGKILL cannot be caught";

    ConvertAnotherStream();

    EXPECT_FALSE(testsupport::Exists(left));
    EXPECT_EQ(testsupport::ReadFile(dir_ / ".sx-notes.tmp"), "notes");
    EXPECT_EQ(testsupport::ReadFile(dir_ / ".sx-0123456789ABCDEF.tmp"), "upper case");
    EXPECT_EQ(testsupport::ReadFile(dir_ / "out.wav"), "older");
}

TEST_F(ConversionEnds, ATemporaryFileInUseIsLeftAlone) {
    StalledConversion conversion(dir_.Path());
    ASSERT_TRUE(conversion.Start());

    ConvertAnotherStream();
    EXPECT_TRUE(testsupport::Exists(conversion.Temporary()));

    conversion.FeedTheRest();
    ASSERT_TRUE(conversion.Converter().Wait());
    EXPECT_EQ(conversion.Converter().ExitCode(), 0) << conversion.Converter().Errors();
    const std::string& stream = LongStream();
    const std::vector<std::uint8_t> bytes(stream.begin(), stream.end());
    EXPECT_EQ(testsupport::ReadFile(dir_ / "out.wav"), Text(DecodeToWav(bytes).wav));
    EXPECT_EQ(TemporaryFiles(dir_.Path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace sx
