/*
 * Tests the sound service on SDL audio drivers chosen through the environment. The dummy driver is
 * used for outcomes, the disk driver (which writes what the device plays into a file) for the
 * played bytes, and a replaced clock for positions. WAV files are built in memory by PcmWav from
 * distinct sample patterns. Each request made through PlaySound, RequestSound, RequestLoopedSound
 * or StopSound is caught by a SoundRequestWatch into records_. The fixture closes the service
 * before each driver change and puts the environment back afterwards.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/system/AlertSound.h"
#include "platform/system/Sound.h"
#include "tests/support/FileContents.h"
#include "tests/support/HeldByOtherProcess.h"
#include "tests/support/PauseAndSound.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/WaitUntil.h"

namespace {

using platform::SoundOutcome;

// Writes value as bytes, lowest first, so Little(0x1234, 2) gives 0x34 then 0x12; bits above the
// chosen width are dropped.
std::string Little(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return out;
}

// Builds a 44-byte PCM WAV header followed by data. The RIFF size is 36 plus the data size, format
// 1 is PCM, and the byte rate is rate times block align; 16-bit stereo at 44100 Hz gives block
// align 4 and 176400 bytes a second. Zero channels give block align 0 and byte rate 0, as the
// NoChannels case needs.
std::string PcmWav(int bitsPerSample, int channels, std::uint32_t rate, const std::string& data) {
    const int blockAlign = channels * bitsPerSample / 8;
    return "RIFF" + Little(36 + static_cast<std::uint32_t>(data.size()), 4) + "WAVEfmt " +
           Little(16, 4) + Little(1, 2) + Little(static_cast<std::uint32_t>(channels), 2) +
           Little(rate, 4) + Little(rate * static_cast<std::uint32_t>(blockAlign), 4) +
           Little(static_cast<std::uint32_t>(blockAlign), 2) +
           Little(static_cast<std::uint32_t>(bitsPerSample), 2) + "data" +
           Little(static_cast<std::uint32_t>(data.size()), 4) + data;
}

// A ramp of sample bytes, so that what is played can be told apart from silence.
std::string Ramp(std::size_t bytes) {
    std::string data(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) {
        // Byte i is i times 7 plus 1, kept to 8 bits: 1, 8, 15 and so on, reaching 253 at i 36 and
        // wrapping to 4 at i 37.
        data[i] = static_cast<char>(i * 7 + 1);
    }
    return data;
}

// Runs the sound service on a chosen SDL driver, records every request, and puts everything
// back afterwards.
class SoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* driver = ::getenv("SDL_AUDIODRIVER");
        // Remembers whether the variable was set at all, so that TearDown can unset it instead of
        // leaving an empty value.
        savedDriver_ = driver != nullptr ? std::optional<std::string>(driver) : std::nullopt;
        UseDriver("dummy");
    }
    void TearDown() override {
        // Closed before the environment is restored, so the next test opens audio again with its
        // own driver.
        platform::CloseSoundService();
        if (savedDriver_) {
            ::setenv("SDL_AUDIODRIVER", savedDriver_->c_str(), 1);
        } else {
            ::unsetenv("SDL_AUDIODRIVER");
        }
        ::unsetenv("SDL_DISKAUDIOFILE");
        ::unsetenv("SDL_DISKAUDIODELAY");
    }

    // SDL picks its driver when the service first opens the audio subsystem.
    static void UseDriver(const char* driver) {
        // Without this close, an open service would keep its old driver and ignore the new
        // variable.
        platform::CloseSoundService();
        ::setenv("SDL_AUDIODRIVER", driver, 1);
    }

    std::optional<std::string> savedDriver_;
    std::vector<platform::SoundRecord> records_;
    // Declared after records_, so records_ exists before the watch can report into it and outlives
    // the watch.
    testsupport::SoundRequestWatch watch_{
        [this](const platform::SoundRecord& record) { records_.push_back(record); }};
    testsupport::ScratchDirectory dir_;
};

struct WavCase {
    const char* name;
    int bitsPerSample;
    int channels;
    std::uint32_t rate;

    friend void PrintTo(const WavCase& c, std::ostream* os) { *os << c.name; }
};

class SoundFormatTest : public SoundTest, public ::testing::WithParamInterface<WavCase> {};

TEST_P(SoundFormatTest, PlaysThePcmFileItself) {
    const WavCase& c = GetParam();
    const std::string path = dir_ / "temp.wav";
    // Ramp(4000) is 4000 bytes whatever the format, for example 2000 frames of 16-bit mono or 1000
    // of 16-bit stereo.
    testsupport::WriteFile(path, PcmWav(c.bitsPerSample, c.channels, c.rate, Ramp(4000)));

    EXPECT_TRUE(platform::PlaySound(path.c_str(), platform::kSoundAsync));

    // The record is made before PlaySound returns, even for an asynchronous play.
    ASSERT_EQ(records_.size(), 1u);
    EXPECT_EQ(records_[0].name, path);
    EXPECT_EQ(records_[0].flags, platform::kSoundAsync);
    EXPECT_EQ(records_[0].outcome, SoundOutcome::PlayedFile);
    EXPECT_EQ(records_[0].reason, "");
}

INSTANTIATE_TEST_SUITE_P(Formats, SoundFormatTest,
                         ::testing::Values(WavCase{"Pcm8MonoAt8000", 8, 1, 8000},
                                           WavCase{"Pcm8StereoAt22050", 8, 2, 22050},
                                           WavCase{"Pcm16MonoAt11025", 16, 1, 11025},
                                           WavCase{"Pcm16StereoAt44100", 16, 2, 44100},
                                           WavCase{"Pcm16StereoAt96000", 16, 2, 96000}),
                         [](const ::testing::TestParamInfo<WavCase>& row) {
                             return std::string(row.param.name);
                         });

struct UnplayableCase {
    const char* name;
    std::optional<std::string> content;  // none: the file does not exist
    std::string reason;                  // the sound system's; <path> stands for the file's

    friend void PrintTo(const UnplayableCase& c, std::ostream* os) { *os << c.name; }
};

class UnplayableSoundTest : public SoundTest,
                            public ::testing::WithParamInterface<UnplayableCase> {};

TEST_P(UnplayableSoundTest, GivesTheAlertUnlessSuppressed) {
    const std::string path = dir_ / "temp.wav";
    if (GetParam().content) {
        testsupport::WriteFile(path, *GetParam().content);
    }

    // Both calls fail. The first, without kSoundNoDefault, sounds the alert instead, the second
    // plays nothing, and both carry the sound system's reason.
    EXPECT_FALSE(platform::PlaySound(path.c_str(), platform::kSoundAsync));
    EXPECT_FALSE(
        platform::PlaySound(path.c_str(), platform::kSoundAsync | platform::kSoundNoDefault));

    ASSERT_EQ(records_.size(), 2u);
    EXPECT_EQ(records_[0].outcome, SoundOutcome::PlayedAlert);
    EXPECT_EQ(records_[1].outcome, SoundOutcome::NothingPlayed);
    std::string reason = GetParam().reason;
    // Puts the file's path where the expected reason says <path>; 6 is the length of that marker.
    if (const auto at = reason.find("<path>"); at != std::string::npos) {
        reason.replace(at, 6, path);
    }
    EXPECT_EQ(records_[0].reason, reason);
    EXPECT_EQ(records_[1].reason, reason);
}

// The reasons are SDL's own messages. HeaderCutShort keeps 30 of the 44 header bytes, ending
// inside the fmt chunk's fields. NoChannels writes a full file whose channel count, block align
// and byte rate are all 0.
INSTANTIATE_TEST_SUITE_P(
    Files, UnplayableSoundTest,
    ::testing::Values(
        UnplayableCase{"MissingFile", std::nullopt, "Couldn't open <path>"},
        UnplayableCase{"EmptyFile", std::string(), "Could not read RIFF header"},
        UnplayableCase{"NotAWavFile", std::string("SCHl\0\0\0\x10 not sound", 19),
                       "Could not find RIFF or WAVE identifiers (not a Waveform file)"},
        UnplayableCase{"HeaderCutShort", PcmWav(16, 1, 8000, Ramp(100)).substr(0, 30),
                       "Missing data chunk in WAVE file"},
        UnplayableCase{"NoChannels", PcmWav(16, 0, 8000, Ramp(100)), "Invalid number of channels"}),
    [](const ::testing::TestParamInfo<UnplayableCase>& row) {
        return std::string(row.param.name);
    });

TEST_F(SoundTest, StopIsAlwaysCarriedOut) {
    EXPECT_TRUE(platform::PlaySound(nullptr, platform::kSoundAsync));  // nothing plays yet
    const std::string path = dir_ / "a.wav";
    testsupport::WriteFile(path, PcmWav(16, 1, 8000, Ramp(8000)));
    // Record 1 is this play, so records 0 and 2 are the stops on either side of it.
    platform::PlaySound(path.c_str(), platform::kSoundAsync);
    EXPECT_TRUE(platform::PlaySound(nullptr, platform::kSoundAsync));

    ASSERT_EQ(records_.size(), 3u);
    EXPECT_EQ(records_[0].outcome, SoundOutcome::Stopped);
    EXPECT_FALSE(records_[0].name.has_value());
    EXPECT_EQ(records_[2].outcome, SoundOutcome::Stopped);

    // The stop by its own name is the same request.
    platform::PlaySound(path.c_str(), platform::kSoundAsync);
    // StopSound is recorded just like PlaySound with no name: a nameless Stopped record, and no
    // position afterwards.
    platform::StopSound();
    ASSERT_EQ(records_.size(), 5u);
    EXPECT_EQ(records_[4].outcome, SoundOutcome::Stopped);
    EXPECT_FALSE(records_[4].name.has_value());
    EXPECT_FALSE(platform::CurrentSoundPosition());
}

TEST_F(SoundTest, WithoutADeviceNothingPlaysNothingFailsAndTheReasonIsGiven) {
    // A driver name that SDL does not know, so the service cannot open a device.
    UseDriver("no-such-driver");
    const std::string path = dir_ / "a.wav";
    testsupport::WriteFile(path, PcmWav(16, 1, 8000, Ramp(800)));

    EXPECT_FALSE(platform::PlaySound(path.c_str(), platform::kSoundAsync));
    // RequestSound returns its record directly and the watch catches it too, which is why records_
    // holds three entries. A missing file still gives NoDevice, so the lack of a device is
    // reported ahead of the missing file.
    const platform::SoundRecord missing =
        platform::RequestSound((dir_ / "missing.wav").c_str(), platform::kSoundAsync);
    // Stopping needs no device and still succeeds, with an empty reason.
    EXPECT_TRUE(platform::PlaySound(nullptr, platform::kSoundAsync));

    ASSERT_EQ(records_.size(), 3u);
    const std::string reason = "Audio target 'no-such-driver' not available";
    EXPECT_EQ(records_[0].outcome, SoundOutcome::NoDevice);
    EXPECT_EQ(records_[0].reason, reason);
    EXPECT_EQ(missing.outcome, SoundOutcome::NoDevice);
    EXPECT_EQ(missing.reason, reason);
    EXPECT_EQ(records_[2].outcome, SoundOutcome::Stopped);
    EXPECT_EQ(records_[2].reason, "");
}

// SDL's disk driver writes what the device plays into a file, in the format the device was
// opened with, which is the sound's own: the played bytes can be compared with the file's.
class PlayedBytesTest : public SoundTest {
  protected:
    void SetUp() override {
        SoundTest::SetUp();
        // Replaces the dummy driver set by SoundTest::SetUp, then sets the disk driver's output
        // file and delay.
        UseDriver("disk");
        ::setenv("SDL_DISKAUDIOFILE", played_.c_str(), 1);
        ::setenv("SDL_DISKAUDIODELAY", "5", 1);  // milliseconds per device buffer
    }

    // True once the device has played samples, one after the other. The device may play a
    // little silence first, in the moment between its opening and the start of the sound.
    bool Played(const std::string& samples) const {
        // Polls the whole captured file until the bytes appear anywhere in it, so any leading
        // silence does not matter.
        return testsupport::WaitUntil(
            [&] { return testsupport::ReadFile(played_).find(samples) != std::string::npos; });
    }

    // dir_ belongs to SoundTest, which is built before this initializer runs.
    std::string played_ = dir_ / "played.raw";
};

TEST_F(PlayedBytesTest, PlaysTheSamplesOfTheFileAndANewPlayCutsTheOldOneOff) {
    // A first sound far longer than the test, so that it can only be cut off, never end.
    std::string first(2000000, '\0');
    for (std::size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<char>(0x40 + i % 13);
    }
    const std::string second = Ramp(3000);
    const std::string third = std::string(2000, '\x10') + Ramp(1000);
    testsupport::WriteFile(dir_ / "first.wav", PcmWav(8, 1, 8000, first));
    testsupport::WriteFile(dir_ / "second.wav", PcmWav(8, 1, 8000, second));
    testsupport::WriteFile(dir_ / "third.wav", PcmWav(16, 2, 22050, third));

    platform::PlaySound((dir_ / "first.wav").c_str(), platform::kSoundAsync);
    // The first 2000 bytes, a quarter of a second, show the first sound is playing before it is
    // replaced.
    ASSERT_TRUE(Played(first.substr(0, 2000)));
    platform::PlaySound((dir_ / "second.wav").c_str(), platform::kSoundAsync);
    EXPECT_TRUE(Played(second)) << "same format as the first";
    // The first sound's whole data never appears in the capture, so it was cut off.
    EXPECT_EQ(testsupport::ReadFile(played_).find(first), std::string::npos)
        << "the first sound plays on after the second started";

    platform::PlaySound((dir_ / "third.wav").c_str(), platform::kSoundAsync);
    // 16-bit stereo at 22050 Hz needs a device opened in another format.
    EXPECT_TRUE(Played(third)) << "another format";
}

TEST_F(PlayedBytesTest, UnplayableFileSoundsTheAlert) {
    const std::vector<std::int16_t> alert = platform::MakeAlertSamples();
    // The alert's 16-bit samples taken as raw bytes in this machine's byte order, the form looked
    // for in the capture.
    const std::string alertBytes(reinterpret_cast<const char*>(alert.data()),
                                 alert.size() * sizeof alert[0]);

    platform::PlaySound((dir_ / "missing.wav").c_str(), platform::kSoundAsync);

    EXPECT_TRUE(Played(alertBytes));
}

TEST_F(PlayedBytesTest, ThePositionOfAFileGrowsFromTheStartAndIsGoneWhenItStopsOrEnds) {
    using std::chrono::milliseconds;
    // 250 seconds at 8000 bytes a second: far longer than the test, so it can only be stopped.
    testsupport::WriteFile(dir_ / "long.wav", PcmWav(8, 1, 8000, Ramp(2000000)));
    // 0.25 seconds of 16-bit stereo at 22000 Hz: 88000 bytes a second.
    testsupport::WriteFile(dir_ / "short.wav", PcmWav(16, 2, 22000, Ramp(22000)));
    EXPECT_FALSE(platform::CurrentSoundPosition()) << "nothing has played yet";

    platform::PlaySound((dir_ / "long.wav").c_str(), platform::kSoundAsync);
    const std::optional<platform::SoundPosition> started = platform::CurrentSoundPosition();
    ASSERT_TRUE(started);
    EXPECT_EQ(started->length, milliseconds(250000));
    EXPECT_LT(started->played, milliseconds(250000));
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        const auto now = platform::CurrentSoundPosition();
        return now && now->played > started->played;
    })) << "the position moves on while the device plays";

    platform::PlaySound(nullptr, platform::kSoundAsync);
    EXPECT_FALSE(platform::CurrentSoundPosition()) << "stopped";

    platform::PlaySound((dir_ / "short.wav").c_str(), platform::kSoundAsync);
    const auto shortOne = platform::CurrentSoundPosition();
    ASSERT_TRUE(shortOne);
    EXPECT_EQ(shortOne->length, milliseconds(250));
    // With no stop, the short sound's position goes away on its own once it has played.
    EXPECT_TRUE(testsupport::WaitUntil([] { return !platform::CurrentSoundPosition(); }))
        << "ended";

    platform::PlaySound((dir_ / "missing.wav").c_str(), platform::kSoundAsync);
    EXPECT_FALSE(platform::CurrentSoundPosition()) << "the alert is no file's sound";
}

// 16-bit stereo frames that differ from one another and from silence: frame i of a file made
// of them cannot be mistaken for any other.
std::string StereoFrames(std::size_t first, std::size_t count) {
    std::string bytes;
    for (std::size_t i = first; i < first + count; ++i) {
        // Frame i holds 1 plus i on the left and 0x8000 plus i on the right, each cut to 16 bits,
        // so frame 0 is the bytes 01 00 00 80; the values repeat only after 65536 frames.
        const auto left = static_cast<std::uint16_t>(1 + i);
        const auto right = static_cast<std::uint16_t>(0x8000 + i);
        bytes += Little(left, 2) + Little(right, 2);
    }
    return bytes;
}

struct LoopCase {
    const char* name;
    std::uint64_t frames;  // of the file
    // Loop bounds in frames with endFrame excluded, so {1100, 2300} loops frames 1100 to 2299.
    platform::SoundLoop loop;

    friend void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }
};

class LoopedBytesTest : public PlayedBytesTest, public ::testing::WithParamInterface<LoopCase> {};

// The frames before the loop once, then the loop again and again: the captured sound holds the
// file up to the loop's end and three more passes of the loop, each joined to the last without
// a frame lost or doubled, and never the frames after the loop.
TEST_P(LoopedBytesTest, PlaysTheFramesBeforeTheLoopOnceThenTheLoopOverAndOver) {
    const LoopCase& c = GetParam();
    // 16-bit stereo: 2 bytes times 2 channels per frame.
    constexpr std::size_t kFrameBytes = 4;
    const std::string samples = StereoFrames(0, c.frames);
    const auto at = [&](std::uint64_t frame) { return frame * kFrameBytes; };
    // Frames 0 up to the loop's end; for IntroLoopAndFramesAfterIt that is 2300 frames, 9200
    // bytes.
    const std::string throughLoop = samples.substr(0, at(c.loop.endFrame));
    // The loop alone; in the same case 1200 frames, 4800 bytes, starting at byte 4400.
    const std::string body =
        samples.substr(at(c.loop.startFrame), at(c.loop.endFrame - c.loop.startFrame));
    const std::string path = dir_ / "looped.wav";
    testsupport::WriteFile(path, PcmWav(16, 2, 22050, samples));

    const platform::SoundRecord record =
        platform::RequestLoopedSound(path.c_str(), platform::kSoundAsync, c.loop);

    EXPECT_EQ(record.outcome, SoundOutcome::PlayedFile);
    EXPECT_TRUE(record.looping);
    EXPECT_EQ(record.loop, c.loop);
    EXPECT_EQ(record.frames, c.frames);
    ASSERT_TRUE(Played(throughLoop + body + body + body));
    const std::string played = testsupport::ReadFile(played_);
    const std::size_t start = played.find(throughLoop);
    // Skipped when the loop ends at the last frame, as in TheWholeFile and OneFrameAtTheEnd, since
    // no frames follow it.
    if (at(c.loop.endFrame) < samples.size()) {
        // Searches the capture from where the play began, for the whole tail.
        EXPECT_EQ(played.find(samples.substr(at(c.loop.endFrame)), start), std::string::npos)
            << "the frames after the loop";
    }
    const std::optional<platform::SoundPosition> position = platform::CurrentSoundPosition();
    ASSERT_TRUE(position) << "a looped sound goes on past its length";
    EXPECT_TRUE(position->looping);
    // Length in whole milliseconds, truncated: 3000 frames at 22050 Hz gives 136 ms.
    EXPECT_EQ(position->length, std::chrono::milliseconds(c.frames * 1000 / 22050));
    // A looped sound's place stays within the file and never passes its length.
    EXPECT_LE(position->played, position->length);

    platform::StopSound();
    EXPECT_FALSE(platform::CurrentSoundPosition());
}

INSTANTIATE_TEST_SUITE_P(
    Loops, LoopedBytesTest,
    ::testing::Values(LoopCase{"IntroLoopAndFramesAfterIt", 3000, {1100, 2300}},
                      LoopCase{"TheWholeFile", 1500, {0, 1500}},
                      LoopCase{"OneFrameAtTheEnd", 2000, {1999, 2000}},
                      LoopCase{"LongerThanADeviceBuffer", 9000, {10, 8500}}),
    [](const ::testing::TestParamInfo<LoopCase>& row) { return std::string(row.param.name); });

// A looped sound and one played once take devices of two kinds; each request replaces what
// plays, whatever its kind.
TEST_F(PlayedBytesTest, LoopedAndOncePlayedSoundsReplaceEachOther) {
    // Frames 0 to 799 and 5000 to 5699 share no frame, so each sound can be found on its own in
    // the capture.
    const std::string looped = StereoFrames(0, 800);
    const std::string once = StereoFrames(5000, 700);
    testsupport::WriteFile(dir_ / "looped.wav", PcmWav(16, 2, 22050, looped));
    testsupport::WriteFile(dir_ / "once.wav", PcmWav(16, 2, 22050, once));
    // Bytes from frame 100 on (100 times 4 bytes), the part that the loop {100, 800} repeats.
    const std::string body = looped.substr(400);

    platform::RequestLoopedSound((dir_ / "looped.wav").c_str(), platform::kSoundAsync, {100, 800});
    ASSERT_TRUE(Played(body + body));
    platform::PlaySound((dir_ / "once.wav").c_str(), platform::kSoundAsync);
    ASSERT_TRUE(Played(once));
    EXPECT_TRUE(testsupport::WaitUntil([] { return !platform::CurrentSoundPosition(); }))
        << "the sound played once ends";
    // Capture size once the played-once sound has ended, so the later search looks only at what
    // comes after it.
    const std::size_t before = testsupport::ReadFile(played_).size();
    EXPECT_EQ(testsupport::ReadFile(played_).find(body, testsupport::ReadFile(played_).find(once)),
              std::string::npos)
        << "the looped sound goes on after the other one started";

    platform::RequestLoopedSound((dir_ / "looped.wav").c_str(), platform::kSoundAsync, {100, 800});
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        return testsupport::ReadFile(played_).find(body + body, before) != std::string::npos;
    })) << "looped again";
}

struct UnusableLoopCase {
    const char* name;
    platform::SoundLoop loop;

    friend void PrintTo(const UnusableLoopCase& c, std::ostream* os) { *os << c.name; }
};

class UnusableLoopTest : public SoundTest,
                         public ::testing::WithParamInterface<UnusableLoopCase> {};

// A loop that the file does not hold is not used: the file plays once, and the record gives
// the file's frames for saying why.
TEST_P(UnusableLoopTest, PlaysTheFileOnce) {
    using std::chrono::milliseconds;
    milliseconds played(0);
    // The service reads the played time from played until clock goes out of scope.
    testsupport::ReplacedSoundClock clock([&] { return played; });
    const std::string path = dir_ / "a.wav";
    // 4000 frames of 16-bit stereo at 8000 Hz: 500 ms.
    testsupport::WriteFile(path, PcmWav(16, 2, 8000, StereoFrames(0, 4000)));

    const platform::SoundRecord record =
        platform::RequestLoopedSound(path.c_str(), platform::kSoundAsync, GetParam().loop);

    EXPECT_EQ(record.outcome, SoundOutcome::PlayedFile);
    EXPECT_FALSE(record.looping);
    // The record keeps the loop that was asked for, even though it is not used.
    EXPECT_EQ(record.loop, GetParam().loop);
    EXPECT_EQ(record.frames, 4000u);
    const auto position = platform::CurrentSoundPosition();
    ASSERT_TRUE(position);
    EXPECT_FALSE(position->looping);
    // At 500 ms the sound has played its whole length, so it has ended.
    played = milliseconds(500);
    EXPECT_FALSE(platform::CurrentSoundPosition()) << "ended at its length";
}

// Frames run from 0 to 3999 and the end is excluded. An end of 4001 lies past the file, and a
// start equal to or after the end leaves no frames to loop.
INSTANTIATE_TEST_SUITE_P(Loops, UnusableLoopTest,
                         ::testing::Values(UnusableLoopCase{"EndPastTheLastFrame", {100, 4001}},
                                           UnusableLoopCase{"EmptyLoop", {300, 300}},
                                           UnusableLoopCase{"StartAfterEnd", {301, 300}}),
                         [](const ::testing::TestParamInfo<UnusableLoopCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(SoundTest, AnUnplayableFileAskedToLoopSoundsTheAlertOnce) {
    const platform::SoundRecord record = platform::RequestLoopedSound(
        (dir_ / "missing.wav").c_str(), platform::kSoundAsync, {0, 10});

    EXPECT_EQ(record.outcome, SoundOutcome::PlayedAlert);
    EXPECT_FALSE(record.looping);
    // No file was read, so there are no frames to report.
    EXPECT_EQ(record.frames, 0u);
    EXPECT_FALSE(platform::CurrentSoundPosition());
}

// Through the clock, every pass counted: the place in the file goes back to the loop's start
// after each pass, and the sound never ends.
TEST_F(SoundTest, TheClockMovesALoopedSoundRoundItsLoop) {
    using std::chrono::milliseconds;
    milliseconds played(0);
    testsupport::ReplacedSoundClock clock([&] { return played; });
    // 10 seconds at 8000 frames a second, looped from 4 s to 9 s.
    testsupport::WriteFile(dir_ / "a.wav", PcmWav(8, 1, 8000, Ramp(80000)));
    platform::RequestLoopedSound((dir_ / "a.wav").c_str(), platform::kSoundAsync, {32000, 72000});

    // Up to 9000 ms the place equals the played time. After that it is 4000 plus the time past
    // 4000, taken modulo the 5000 ms loop: 9000 gives 4000, 20000 gives 4000 plus 16000 mod 5000,
    // which is 5000, and 3600000 gives 4000 plus 3596000 mod 5000, also 5000.
    const struct {
        milliseconds played;
        milliseconds shown;
    } steps[] = {
        {milliseconds(3000), milliseconds(3000)},  {milliseconds(8999), milliseconds(8999)},
        {milliseconds(9000), milliseconds(4000)},  {milliseconds(9500), milliseconds(4500)},
        {milliseconds(20000), milliseconds(5000)}, {milliseconds(3600000), milliseconds(5000)}};
    for (const auto& step : steps) {
        played = step.played;
        const auto position = platform::CurrentSoundPosition();
        ASSERT_TRUE(position) << step.played.count();
        EXPECT_EQ(position->played, step.shown) << step.played.count();
        EXPECT_EQ(position->length, milliseconds(10000));
        EXPECT_TRUE(position->looping);
    }
    platform::StopSound();
    EXPECT_FALSE(platform::CurrentSoundPosition());
}

TEST_F(SoundTest, TestsMoveTheSoundAlongThroughThePlayedTimeAndItEndsAtItsLength) {
    using std::chrono::milliseconds;
    milliseconds played(0);
    // In an optional, so that reset can put the real clock back before the last check.
    std::optional<testsupport::ReplacedSoundClock> clock(std::in_place, [&] { return played; });
    // 83000 bytes at 8000 bytes a second: 10375 ms.
    testsupport::WriteFile(dir_ / "a.wav", PcmWav(8, 1, 8000, Ramp(83000)));
    platform::PlaySound((dir_ / "a.wav").c_str(), platform::kSoundAsync);

    played = milliseconds(2500);
    const auto position = platform::CurrentSoundPosition();
    // Exactly the length, at which point the sound counts as ended.
    played = milliseconds(10375);
    const auto end = platform::CurrentSoundPosition();
    clock.reset();

    ASSERT_TRUE(position);
    EXPECT_EQ(position->played, milliseconds(2500));
    EXPECT_EQ(position->length, milliseconds(10375));
    EXPECT_FALSE(end) << "played to its length";
    EXPECT_FALSE(platform::CurrentSoundPosition()) << "and stays ended";
}

TEST(AlertSound, IsAShortAudibleToneWithoutClicks) {
    const std::vector<std::int16_t> samples = platform::MakeAlertSamples();
    ASSERT_FALSE(samples.empty());
    // At most half a second of samples at the alert's own rate.
    EXPECT_LE(samples.size(), static_cast<std::size_t>(platform::kAlertSampleRate / 2));
    int peak = 0;
    for (const std::int16_t sample : samples) {
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    // A peak above 3000 out of 32767 makes the tone audible.
    EXPECT_GT(peak, 3000);
    // Starting and ending below 100, near zero, so there is no jump in level at either edge.
    EXPECT_LT(std::abs(static_cast<int>(samples.front())), 100);
    EXPECT_LT(std::abs(static_cast<int>(samples.back())), 100);
}

}  // namespace
