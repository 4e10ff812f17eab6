// The play and convert commands with the real converter sx.exe, on streams made by the
// converter's test encoder, which also knows the samples that must come out, and on a stream
// in a codec that the converter does not decode.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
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

// The exact refusal the real converter gives for the patched second stream; the failing commands
// quote it after the row name.
constexpr const char* kAtrac3Refused = "codec 0x1A (ATRAC3) is not supported by this converter";

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// True while a process other than this one works in directory, as the converter of the play
// command does; a process that has ended counts as gone, reaped or not.
bool ProcessWorksIn(const std::string& directory) {
    // The cwd link never ends in a slash, so the directory is compared without one.
    const std::string wanted = testsupport::WithoutTrailingSlash(directory);
    DIR* processes = ::opendir("/proc");
    bool found = false;
    // If opendir fails, the loop sees no entries and the result is false.
    while (const dirent* process = processes != nullptr ? ::readdir(processes) : nullptr) {
        const std::string name = process->d_name;
        // Only numeric entries are processes, and this test's own process is skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos ||
            name == std::to_string(::getpid())) {
            continue;
        }
        std::error_code error;
        // The error code absorbs processes that end during the scan, whose cwd link can no longer
        // be read.
        const auto cwd = std::filesystem::read_symlink("/proc/" + name + "/cwd", error);
        // Besides working in the folder, the process must run the converter found at
        // KESTRIN_SX_PATH.
        if (!error && cwd == wanted && testsupport::ProcessRuns(std::stoi(name), KESTRIN_SX_PATH)) {
            found = true;
            break;
        }
    }
    if (processes != nullptr) {
        ::closedir(processes);
    }
    return found;
}

class RealConverterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Puts the real converter into the program folder under the name sx.exe.
        ASSERT_EQ(::symlink(KESTRIN_SX_PATH, (programDir_ / "sx.exe").c_str()), 0);
        recipe_.kind = testsupport::StreamKind::AdpcmR2;
        recipe_.channels = 2;
        // Two channels in three runs of blocks; the samples these must decode to come back in
        // stream_.expected.
        recipe_.blockCounts = {28, 28, 14};
        stream_ = testsupport::EncodeStream(recipe_);
        const std::string filler(1000, 'x');
        const std::string bytes(stream_.bytes.begin(), stream_.bytes.end());
        // The encoder's ignored priority tag (06 01 65) after "PT" and the platform becomes
        // the codec tag of ATRAC3.
        std::string atrac3 = bytes;
        ASSERT_EQ(atrac3[12], '\x06');
        atrac3[12] = '\xA0';
        atrac3[14] = '\x1A';
        // With L stream bytes, the layout is 1000 filler bytes, the good stream from 1000 to
        // 1000+L, 1000 more filler bytes, then the ATRAC3 copy from 2000+L to 2000+2L.
        const auto start = static_cast<std::int64_t>(filler.size());
        const auto length = static_cast<std::int64_t>(bytes.size());
        catalogue_.Reset(containerDir_ / "music.big");
        catalogue_.Add(start, start + length);
        catalogue_.Add(2 * start + length, 2 * start + 2 * length);
        testsupport::WriteFile(catalogue_.ContainerPath(), filler + bytes + filler + atrac3);
        // Names for the two catalogue entries; setting host_.selected to 1 picks the ATRAC3 copy.
        host_.rows = {"music.big1.asf", "music.big2.asf"};
        // Each pause of the play's wait lasts until the converter is done.
        platform_.onPause = [this] {
            // Each pause returns once no sx.exe process works in the program folder, or once
            // temp.wav can be opened exclusively.
            testsupport::WaitUntil([&] {
                return !ProcessWorksIn(programDir_.Path()) ||
                       platform::CanOpenExclusively(programDir_ / "temp.wav");
            });
        };
    }

    // The samples in a WAV file, checked against what the encoder says must come out.
    void ExpectDecodedStream(const std::string& wavPath) const {
        const testsupport::ParsedWav wav =
            testsupport::ParseWav(Bytes(testsupport::ReadFile(wavPath)));
        ASSERT_TRUE(wav.valid) << wavPath;
        EXPECT_EQ(wav.channels, recipe_.channels);
        EXPECT_EQ(wav.sampleRate, stream_.sampleRate);
        // The encoder's expected samples are put through ToWavOrder for recipe_.channels channels
        // before the comparison.
        EXPECT_EQ(wav.samples, testsupport::ToWavOrder(stream_.expected, recipe_.channels));
    }

    std::set<std::string> ProgramDirectoryNames() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(programDir_.Path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    testsupport::ScratchDirectory containerDir_;
    testsupport::ScratchDirectory programDir_;
    testsupport::StreamRecipe recipe_;
    testsupport::EncodedStream stream_;
    StreamCatalogue catalogue_;
    testsupport::EventLog log_;
    // host_ and platform_ write into log_, so they are declared after it; platform_ also needs
    // programDir_.
    testsupport::RecordingCommandHost host_{log_};
    convert::Playback playback_;
    testsupport::ControlledPlatform platform_{programDir_.Path(), log_};
};

TEST_F(RealConverterTest, PlayDecodesTheStreamAndPlaysTheResult) {
    playback_.PlayStream(catalogue_, host_);

    // The last logged event must be the play of the decoded file.
    EXPECT_EQ(log_.back(), "play " + programDir_ / "temp.wav");
    EXPECT_EQ(platform_.outcomes, std::vector{platform::SoundOutcome::PlayedFile});
    EXPECT_TRUE(testsupport::Said(log_).empty());
    ExpectDecodedStream(programDir_ / "temp.wav");
}

TEST_F(RealConverterTest, ConvertLeavesTheDecodedStreamBesideTheProgram) {
    ConvertStream(catalogue_, host_);

    const std::string output = programDir_ / "music.big1.asf.wav";
    EXPECT_EQ(testsupport::Said(log_),
              testsupport::EventLog{"message Information 64: File was saved to: " + output});
    ExpectDecodedStream(output);
}

TEST_F(RealConverterTest, PlayOfAStreamTheConverterRefusesSaysWhyAtOnce) {
    host_.selected = 1;

    playback_.PlayStream(catalogue_, host_);

    EXPECT_EQ(testsupport::Said(log_),
              testsupport::EventLog{"notice: Cannot play \"music.big2.asf\": " +
                                    std::string(kAtrac3Refused)});
    // At most one pause of 100 is allowed: the refusal must be reported without waiting through
    // repeated pauses.
    EXPECT_LE(std::count(log_.begin(), log_.end(), "pause 100"), 1);
    EXPECT_EQ(platform_.outcomes, std::vector{platform::SoundOutcome::PlayedAlert});
    EXPECT_FALSE(testsupport::Exists(programDir_ / "temp.wav"));
}

// The convert command names its output after the row, whatever the row holds; a conversion
// that fails leaves an older file of that name as it was, and nothing else behind.
TEST_F(RealConverterTest, FailedConversionSaysWhyAndKeepsTheOlderFileOfThatName) {
    // The second row name holds quotes, a backslash, -= and non-ASCII bytes, and all of them reach
    // the output file name.
    for (const std::string row :
         {"music.big2.asf", "say \"hi\" -=\"x\\\" m\xC3\xBAsica.big2.asf"}) {
        log_.clear();
        host_.rows[1] = row;
        host_.selected = 1;
        const std::string output = programDir_ / (row + ".wav");
        testsupport::WriteFile(output, "older conversion");
        const std::set<std::string> before = ProgramDirectoryNames();

        ConvertStream(catalogue_, host_);

        EXPECT_EQ(testsupport::Said(log_), testsupport::EventLog{"failure box: Cannot convert \"" +
                                                                 row + "\": " + kAtrac3Refused});
        EXPECT_EQ(testsupport::ReadFile(output), "older conversion") << row;
        std::set<std::string> expected = before;
        // toconvert.asf is the one name a failed conversion may add, and the older output must
        // keep its contents.
        expected.insert("toconvert.asf");
        EXPECT_EQ(ProgramDirectoryNames(), expected) << row;
    }
}

// Repeat Loop with the loop that the stream's header names, as the converter checks it. The
// stream has 70 samples at 22050 Hz.
TEST_F(RealConverterTest, RepeatLoopPlaysTheLoopOfTheHeaderOrSaysWhyItPlaysOnce) {
    struct Row {
        const char* name;
        bool repeatLoop;
        std::optional<std::uint32_t> loopStart;
        std::optional<std::uint32_t> loopEnd;  // the tag's inclusive end
        bool writeTotal;
        std::string played;  // after "play <temp.wav>"
        testsupport::EventLog said;
    };
    const std::string ignored = "notice: \"music.big1.asf\" plays once: loop points ignored: ";
    // loopEnd is inclusive and the played range exclusive, so 20 to 49 plays " loop 20-50". With
    // 70 samples the last is 69. An end of 70 is refused when the header gives the count, while 99
    // without a count still reaches the play, marked unused, together with the notice.
    const std::vector<Row> rows{
        {"a loop inside the stream", true, 20, 49, true, " loop 20-50", {}},
        {"a loop to the last sample", true, 0, 69, true, " loop 0-70", {}},
        {"Repeat Loop off", false, 20, 49, true, "", {}},
        {"no loop tags", true, {}, {}, true, "", {}},
        {"the end tag that says no loop", true, 20, 0xFFFFFFFF, true, "", {}},
        {"end past the header's count",
         true,
         20,
         70,
         true,
         "",
         {ignored + "the loop end 70 is past the last sample 69"}},
        {"end past the samples decoded, without a count in the header",
         true,
         20,
         99,
         false,
         " loop 20-100 unused",
         {ignored + "the loop end 99 is past the last sample 69"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        log_.clear();
        testsupport::StreamRecipe recipe = recipe_;
        recipe.loopStart = row.loopStart;
        recipe.loopEnd = row.loopEnd;
        recipe.writeTotal = row.writeTotal;
        const std::vector<std::uint8_t> bytes = testsupport::EncodeStream(recipe).bytes;
        // Reset drops the previous row's entry, and the new stream then fills the container from
        // offset 0.
        catalogue_.Reset(catalogue_.ContainerPath());
        catalogue_.Add(0, static_cast<std::int64_t>(bytes.size()));
        testsupport::WriteFile(catalogue_.ContainerPath(), std::string(bytes.begin(), bytes.end()));
        playback_.SetRepeatLoop(row.repeatLoop);

        playback_.PlayStream(catalogue_, host_);

        // The log is searched from the back so that the last play of this row is found.
        const auto play = std::find_if(log_.rbegin(), log_.rend(), [](const std::string& entry) {
            return entry.starts_with("play ");
        });
        ASSERT_NE(play, log_.rend());
        EXPECT_EQ(*play, "play " + programDir_ / "temp.wav" + row.played);
        EXPECT_EQ(testsupport::Said(log_), row.said);
        const std::optional<platform::SoundPosition> position = platform::CurrentSoundPosition();
        // Only " loop 20-50" and " loop 0-70" end in 0, so the sound position must loop for those
        // rows alone; " loop 20-100 unused" ends in d and does not loop.
        EXPECT_EQ(position && position->looping, row.played.ends_with("0"));
    }
}

}  // namespace
