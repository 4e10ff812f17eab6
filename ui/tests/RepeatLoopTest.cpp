// Repeat Loop through the real window, with the real converter beside the program and SDL's
// disk driver as the sound device: the bytes that the device was given show the loop's seams.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/ExclusiveOpen.h"
#include "platform/system/Sound.h"
#include "tests/support/ControlledPlatform.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchUserFolders.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/sx/StreamBuilder.h"
#include "ui/tests/MainWindowFixture.h"

namespace {

using ui::Form1;

// The frames [first, last) of 16-bit samples interleaved in WAV order, as the device gets them.
std::string FrameBytes(const std::vector<std::int16_t>& samples, int channels, std::size_t first,
                       std::size_t last) {
    std::string bytes;
    for (std::size_t i = first * static_cast<std::size_t>(channels);
         i < last * static_cast<std::size_t>(channels); ++i) {
        const auto sample = static_cast<std::uint16_t>(samples[i]);
        bytes += static_cast<char>(sample & 0xFF);
        bytes += static_cast<char>(sample >> 8);
    }
    return bytes;
}

class RepeatLoopTest : public testsupport::MainWindowFixture {
  protected:
    // A stereo stream of 3000 frames whose loop runs from frame 700, inside the first block,
    // to frame 2500, before the last 500.
    static constexpr std::size_t kLoopStart = 700;
    static constexpr std::size_t kLoopEnd = 2500;
    static constexpr std::size_t kFrames = 3000;

    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_EQ(::symlink(KESTRIN_SX_PATH, (directory_ / "sx.exe").c_str()), 0);
        // SDL picks its driver when the sound service opens it.
        platform::CloseSoundService();
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", played_.c_str(), 1);
        ::setenv("SDL_DISKAUDIODELAY", "5", 1);  // milliseconds per device buffer
        platform_.onPause = [this] {
            testsupport::WaitUntil(
                [&] { return platform::CanOpenExclusively(directory_ / "temp.wav"); });
        };

        testsupport::StreamRecipe recipe;
        recipe.channels = 2;
        recipe.sampleRate = 22050;
        recipe.blockCounts = {1000, 1000, 1000};
        recipe.loopStart = kLoopStart;
        recipe.loopEnd = kLoopEnd - 1;  // the tag's end is the loop's last frame
        const testsupport::EncodedStream stream = testsupport::EncodeStream(recipe);
        const std::vector<std::int16_t> samples = testsupport::ToWavOrder(stream.expected, 2);
        ASSERT_EQ(samples.size(), 2 * kFrames);
        throughLoop_ = FrameBytes(samples, 2, 0, kLoopEnd);
        body_ = FrameBytes(samples, 2, kLoopStart, kLoopEnd);
        tail_ = FrameBytes(samples, 2, kLoopEnd, kFrames);
        OpenFile(
            directory_.Write("music.dat", std::string(stream.bytes.begin(), stream.bytes.end()) +
                                              testsupport::Container({20}).substr(16)));
        ASSERT_EQ(Rows().size(), 2u);
        dialogs_.messages.clear();
        ShowAndFocus();
    }

    void TearDown() override {
        Form1->PopupMenu1->hide();
        platform::CloseSoundService();
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::unsetenv("SDL_DISKAUDIOFILE");
        ::unsetenv("SDL_DISKAUDIODELAY");
        MainWindowFixture::TearDown();
    }

    void PlayFirstRow() {
        ClickRow(0);
        OpenMenu();
        ASSERT_TRUE(Choose(Form1->Play1));
        ASSERT_TRUE(dialogs_.messages.empty());
    }

    // True once the device has been given bytes, one after the other.
    bool Played(const std::string& bytes) const {
        return testsupport::WaitUntil(
            [&] { return testsupport::ReadFile(played_).find(bytes) != std::string::npos; });
    }

    std::string played_ = directory_ / "played.raw";
    std::string throughLoop_;
    std::string body_;
    std::string tail_;
    testsupport::EventLog log_;
    testsupport::ControlledPlatform platform_{directory_.Path(), log_};
};

TEST_F(RepeatLoopTest, PlaysTheIntroOnceThenTheLoopWithoutASeamUntilStopped) {
    EXPECT_FALSE(Form1->RepeatLoop1->Checked()) << "off at first";
    OpenMenu();
    ASSERT_TRUE(Choose(Form1->RepeatLoop1));
    EXPECT_TRUE(Form1->RepeatLoop1->Checked());

    PlayFirstRow();

    ASSERT_TRUE(Played(throughLoop_ + body_ + body_));
    EXPECT_EQ(testsupport::ReadFile(played_).find(throughLoop_ + tail_), std::string::npos)
        << "the frames after the loop";
    const std::string panel = Form1->StatusBar1->SecondPanelText();
    EXPECT_EQ(panel.rfind("Playing music.dat1.asf  0:", 0), 0u) << panel;
    EXPECT_TRUE(panel.ends_with(" / 0:00 ⟲")) << panel;  // 3000 frames at 22050 Hz
    Form1->Button2->click();
    EXPECT_EQ(Form1->StatusBar1->SecondPanelText(), "");
    EXPECT_FALSE(platform::CurrentSoundPosition());

    // Kept for the next run.
    EXPECT_EQ(
        testsupport::ReadFile(testsupport::ScratchUserFolders().config + "kestrin/play-options"),
        "# Kestrin's play options.\nrepeat-loop=on\n");
    platform::Application().DestroyForms();
    platform::Application().CreateForm(Form1);
    EXPECT_TRUE(Form1->RepeatLoop1->Checked());
}

TEST_F(RepeatLoopTest, WithoutRepeatLoopTheStreamPlaysOnceWithItsEnding) {
    PlayFirstRow();

    ASSERT_TRUE(Played(throughLoop_ + tail_));
    EXPECT_TRUE(testsupport::WaitUntil([] { return !platform::CurrentSoundPosition(); }))
        << "the sound ends";
    EXPECT_EQ(testsupport::ReadFile(played_).find(throughLoop_ + body_), std::string::npos);
}

}  // namespace
