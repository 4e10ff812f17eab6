// The play and convert commands with the real converter sx.exe, on streams made by the
// converter's test encoder, which also knows the samples that must come out.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "convert/Commands.h"
#include "platform/system/ExclusiveOpen.h"
#include "tests/support/CommandContainer.h"
#include "tests/support/ControlledPlatform.h"
#include "tests/support/FailureText.h"
#include "tests/support/FileContents.h"
#include "tests/support/RecordingCommandHost.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/StandIn.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/sx/StreamBuilder.h"

namespace {

using catalogue::StreamCatalogue;

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

class RealConverterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(::symlink(KESTRIN_SX_PATH, (programDir_ / "sx.exe").c_str()), 0);
        recipe_.kind = testsupport::StreamKind::AdpcmR2;
        recipe_.channels = 2;
        recipe_.blockCounts = {28, 28, 14};
        stream_ = testsupport::EncodeStream(recipe_);
        const std::string filler(1000, 'x');
        const std::string bytes(stream_.bytes.begin(), stream_.bytes.end());
        catalogue_.ContainerPath = containerDir_ / "music.big";
        catalogue_.StreamStarts = {static_cast<std::int64_t>(filler.size())};
        catalogue_.StreamEnds = {static_cast<std::int64_t>(filler.size() + bytes.size())};
        catalogue_.StreamCount = catalogue_.EndCount = 1;
        testsupport::WriteFile(catalogue_.ContainerPath, filler + bytes + filler);
        host_.rows = {"music.big1.asf"};
    }

    // The samples in a WAV file, checked against what the encoder says must come out.
    void ExpectDecodedStream(const std::string& wavPath) const {
        const testsupport::ParsedWav wav =
            testsupport::ParseWav(Bytes(testsupport::ReadFile(wavPath)));
        ASSERT_TRUE(wav.valid) << wavPath;
        EXPECT_EQ(wav.channels, recipe_.channels);
        EXPECT_EQ(wav.sampleRate, stream_.sampleRate);
        EXPECT_EQ(wav.samples, testsupport::ToWavOrder(stream_.expected, recipe_.channels));
    }

    testsupport::ScratchDirectory containerDir_;
    testsupport::ScratchDirectory programDir_;
    testsupport::StreamRecipe recipe_;
    testsupport::EncodedStream stream_;
    StreamCatalogue catalogue_;
    testsupport::EventLog log_;
    testsupport::RecordingCommandHost host_{log_};
    testsupport::ControlledPlatform platform_{programDir_.Path(), log_};
};

TEST_F(RealConverterTest, PlayDecodesTheStreamAndPlaysTheResult) {
    platform_.onPause = [this] {
        testsupport::WaitUntil(
            [&] { return platform::CanOpenExclusively(programDir_ / "temp.wav"); });
    };

    PlayStream(catalogue_, host_);

    EXPECT_EQ(log_.back(), "play " + programDir_ / "temp.wav");
    EXPECT_EQ(platform_.outcomes, std::vector{platform::SoundOutcome::PlayedFile});
    ExpectDecodedStream(programDir_ / "temp.wav");
}

TEST_F(RealConverterTest, ConvertLeavesTheDecodedStreamBesideTheProgram) {
    ConvertStream(catalogue_, host_);

    const std::string output = programDir_ / "music.big1.asf.wav";
    EXPECT_EQ(log_, testsupport::EventLog{"message Information 64: File was saved to: " + output});
    ASSERT_TRUE(testsupport::WaitUntil([&] { return platform::CanOpenExclusively(output); }));
    ExpectDecodedStream(output);
}

}  // namespace
