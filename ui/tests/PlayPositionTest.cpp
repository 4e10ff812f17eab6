// The status bar's second panel while a row's sound plays, with the real play command, the
// stand-in converter and the sound service moved along by the test.
#include <QTest>

#include <chrono>
#include <string>

#include "platform/files/FileRoutines.h"
#include "platform/system/ExclusiveOpen.h"
#include "platform/system/Sound.h"
#include "tests/support/ControlledPlatform.h"
#include "tests/support/PauseAndSound.h"
#include "tests/support/StandIn.h"
#include "tests/support/WaitUntil.h"
#include "ui/tests/MainWindowFixture.h"

namespace {

using std::chrono::milliseconds;
using ui::Form1;

// The stand-in converter makes 8000 bytes a second of a stream's bytes: a stream of 664000
// bytes plays 1:23 and one of 16009 bytes 0:02.
constexpr int kLongFiller = 664000 - 9;
constexpr int kShortFiller = 16000;

// Each test opens a two-stream file and shows the window; the clock is replaced, so the test
// chooses what position the sound service reports.
class PlayPositionTest : public testsupport::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // A pause is held until temp.wav can be opened exclusively.
        platform_.onPause = [this] {
            testsupport::WaitUntil(
                [&] { return platform::CanOpenExclusively(directory_ / "temp.wav"); });
        };
        // Row 0 is music.dat1.asf, 16009 bytes playing 0:02; row 1 is music.dat2.asf, 664000 bytes
        // playing 1:23.
        OpenFile(
            directory_.Write("music.dat", testsupport::Container({kShortFiller, kLongFiller})));
        // Opening may leave messages; clearing them lets Play require that the play itself showed
        // none.
        dialogs_.messages.clear();
        Form1->show();
    }

    void TearDown() override {
        // The sound is stopped before the fixture's own teardown runs.
        platform::StopSound();
        MainWindowFixture::TearDown();
    }

    void Play(int row) {
        Form1->ListBox1->SetItemIndex(row);
        Form1->Button3->click();
        // These fatal assertions return only from Play, not from the calling test.
        ASSERT_TRUE(dialogs_.messages.empty());
        ASSERT_EQ(platform_.outcomes.back(), platform::SoundOutcome::PlayedFile);
    }

    // True once the panel says text, as the window's timer brings it up to date.
    static bool PanelSays(const std::string& text) {
        // qWaitFor keeps processing events, so Timer1 can fire and refresh the panel until it
        // matches or the wait times out.
        return QTest::qWaitFor([&] { return Form1->StatusBar1->SecondPanelText() == text; });
    }

    milliseconds played_{0};
    // The clock reads played_ on each call, so setting played_ moves the shown position.
    testsupport::ReplacedSoundClock clock_{[this] { return played_; }};
    testsupport::EventLog log_;
    // Members are built in declaration order, so log_ exists before platform_ is given it.
    testsupport::ControlledPlatform platform_{directory_.Path(), log_};
    testsupport::StandIn standIn_{directory_.Path(), "wav"};
};

TEST_F(PlayPositionTest, ThePanelFollowsTheSoundAFewTimesASecondAndGoesWhenItEnds) {
    EXPECT_EQ(Form1->StatusBar1->SecondPanelText(), "");
    // 12400 ms is shown as 0:12, the seconds cut rather than rounded.
    played_ = milliseconds(12400);
    Play(1);

    EXPECT_EQ(Form1->StatusBar1->SecondPanelText(), "Playing music.dat2.asf  0:12 / 1:23");
    EXPECT_TRUE(Form1->Timer1->Enabled());
    EXPECT_LE(Form1->Timer1->interval(), 500);
    EXPECT_EQ(Form1->StatusBar1->PanelText(), "music.dat") << "the first panel stays";

    played_ = milliseconds(13000);
    EXPECT_TRUE(PanelSays("Playing music.dat2.asf  0:13 / 1:23"));
    // 83000 ms equals the stream's 1:23 length, so the sound counts as ended.
    played_ = milliseconds(83000);
    EXPECT_TRUE(PanelSays("")) << "the sound has ended";
    EXPECT_FALSE(Form1->Timer1->Enabled());
}

TEST_F(PlayPositionTest, StopClearsThePanelAtOnceAndANewPlayShowsItsOwnRow) {
    played_ = milliseconds(1000);
    Play(1);
    ASSERT_EQ(Form1->StatusBar1->SecondPanelText(), "Playing music.dat2.asf  0:01 / 1:23");

    Play(0);
    // The clock still reads 1000 ms, but the length is row 0's own.
    EXPECT_EQ(Form1->StatusBar1->SecondPanelText(), "Playing music.dat1.asf  0:01 / 0:02");

    Form1->Button2->click();
    // The panel clears at once, without waiting for the timer.
    EXPECT_EQ(Form1->StatusBar1->SecondPanelText(), "");
    EXPECT_FALSE(Form1->Timer1->Enabled());
}

TEST_F(PlayPositionTest, APlayThatFailsLeavesNoPanelBehind) {
    played_ = milliseconds(1000);
    Play(1);
    ASSERT_NE(Form1->StatusBar1->SecondPanelText(), "");
    ::unlink((directory_ / "sx.exe").c_str());

    Form1->Button3->click();

    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Can not find sx.exe"});
    EXPECT_EQ(Form1->StatusBar1->SecondPanelText(), "") << "the old sound was stopped";
}

}  // namespace
