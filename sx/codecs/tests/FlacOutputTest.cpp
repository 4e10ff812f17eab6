// FLAC output: every codec family, in every channel count it comes in, read back with libFLAC's
// own decoder, holds the WAV output's samples speaker by speaker, with a matching MD5
// signature; the loop comments are there exactly when the stream loops; libFLAC's failures and
// the sink's become the converter's problems.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sx/codecs/Decoder.h"
#include "tests/support/sx/FamilyStreams.h"
#include "tests/support/sx/FlacReader.h"
#include "tests/support/sx/StreamBuilder.h"

namespace sx {
namespace {

using testsupport::Family;

constexpr std::uint8_t kPadding = 1;

OutputOptions Flac(unsigned level = kDefaultFlacLevel) {
    OutputOptions options;
    options.format = OutputFormat::Flac;
    options.flacLevel = level;
    return options;
}

// Block lengths that make each family's blocks stop inside a frame, where it can.
testsupport::FamilyRecipe RecipeOf(Family family, int channels) {
    testsupport::FamilyRecipe recipe;
    recipe.family = family;
    recipe.channels = channels;
    recipe.seed = static_cast<std::uint32_t>(channels) + 3;
    if (family == Family::Mpeg) {
        recipe.blockCounts = {3, 2, 2};  // frames
    } else if (family == Family::MicroTalk) {
        recipe.blockCounts = {864, 1296, 700};
    } else {
        recipe.blockCounts = {1000, 777, 1203};
    }
    return recipe;
}

struct FamilyCase {
    Family family;
    int channels;
};

void PrintTo(const FamilyCase& row, std::ostream* os) {
    *os << testsupport::FamilyName(row.family) << row.channels;
}

std::vector<FamilyCase> FamilyCases() {
    std::vector<FamilyCase> cases;
    for (const Family family : {Family::Pcm, Family::Adpcm, Family::PsAdpcm, Family::MicroTalk}) {
        for (const int channels : {1, 2, 4, 6}) {
            cases.push_back({family, channels});
        }
    }
    for (const Family family : {Family::Ima, Family::Mpeg}) {
        for (const int channels : {1, 2}) {
            cases.push_back({family, channels});
        }
    }
    return cases;
}

// The speakers of a WAV file: its mask, or for the plain header front centre or front left and
// right.
std::uint32_t WavSpeakers(const testsupport::ParsedWav& wav) {
    if (wav.channelMask != 0) {
        return wav.channelMask;
    }
    return wav.channels == 1 ? 0x4 : 0x3;
}

class FlacFamilies : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(FlacFamilies, HoldTheWavSamplesSpeakerBySpeaker) {
    const FamilyCase& row = GetParam();
    const std::vector<std::uint8_t> stream =
        testsupport::BuildFamilyStream(RecipeOf(row.family, row.channels));
    const MemoryOutput wav = DecodeToMemory(stream, OutputOptions{});
    const MemoryOutput flac = DecodeToMemory(stream, Flac());
    ASSERT_EQ(wav.result.problem.status, Status::Ok) << Describe(wav.result.problem);
    ASSERT_EQ(flac.result.problem.status, Status::Ok) << Describe(flac.result.problem);

    const testsupport::ParsedWav w = testsupport::ParseWav(wav.bytes);
    const testsupport::ParsedFlac f = testsupport::ReadFlac(flac.bytes);
    ASSERT_TRUE(w.valid);
    ASSERT_TRUE(f.valid) << f.error;
    EXPECT_EQ(f.channels, static_cast<std::uint32_t>(row.channels));
    EXPECT_EQ(f.sampleRate, w.sampleRate);
    EXPECT_EQ(f.bitsPerSample, 16u);
    EXPECT_EQ(f.totalSamples, flac.result.frames);
    EXPECT_EQ(f.samples.size(), w.samples.size());
    ASSERT_GT(w.samples.size(), 0u);

    // Each speaker of the WAV file is the same speaker in the FLAC file, with the same samples.
    const std::uint32_t speakers = WavSpeakers(w);
    EXPECT_EQ(f.ChannelMask(), speakers);
    for (std::uint32_t bit = 1; bit != 0 && bit <= speakers; bit <<= 1) {
        if ((speakers & bit) != 0) {
            EXPECT_EQ(testsupport::SpeakerSamples(f.samples, f.ChannelMask(), bit),
                      testsupport::SpeakerSamples(w.samples, speakers, bit))
                << "speaker 0x" << std::hex << bit;
        }
    }
    // The mask is told only where FLAC's own layout for the count differs: five and six
    // channels, which FLAC takes for side speakers.
    EXPECT_EQ(f.Comment("WAVEFORMATEXTENSIBLE_CHANNEL_MASK").has_value(), row.channels >= 5);
    EXPECT_FALSE(f.Comment("LOOPSTART").has_value());
    EXPECT_FALSE(f.Comment("LOOPLENGTH").has_value());
    EXPECT_EQ(flac.result.loopIgnored, "");
}

INSTANTIATE_TEST_SUITE_P(Streams, FlacFamilies, ::testing::ValuesIn(FamilyCases()),
                         [](const auto& row) {
                             return testsupport::FamilyName(row.param.family) +
                                    std::to_string(row.param.channels);
                         });

TEST(FlacLevels, EveryLevelHoldsTheSameSamples) {
    const std::vector<std::uint8_t> stream =
        testsupport::BuildFamilyStream(RecipeOf(Family::Adpcm, 2));
    const std::vector<std::int16_t> samples =
        testsupport::ParseWav(DecodeToWav(stream).wav).samples;
    std::size_t fastest = 0;
    for (unsigned level = 0; level <= kMostFlacLevel; ++level) {
        const MemoryOutput flac = DecodeToMemory(stream, Flac(level));
        const testsupport::ParsedFlac f = testsupport::ReadFlac(flac.bytes);
        ASSERT_TRUE(f.valid) << level << ": " << f.error;
        EXPECT_EQ(f.samples, samples) << level;
        if (level == 0) {
            fastest = flac.bytes.size();
        } else {
            EXPECT_LE(flac.bytes.size(), fastest) << level;
        }
    }
}

struct LoopCommentCase {
    std::string name;
    std::optional<std::uint32_t> loopStart;
    std::optional<std::uint32_t> loopEnd;  // inclusive, as the tag holds it
    bool writeTotal;
    std::size_t cutBytes;  // taken off the stream's end
    // The comments' values; none when the file must have no loop comments.
    std::optional<std::pair<std::string, std::string>> comments;
    std::string ignored;  // the converter's reason, when it ignores the loop points
    // The comments were written with the header and gave way to padding at the end.
    bool withdrawn = false;
};

void PrintTo(const LoopCommentCase& row, std::ostream* os) {
    *os << row.name;
}

// Blocks of 1000, 777 and 1203 samples: 2980.
const std::vector<LoopCommentCase> kLoopComments{
    {"NoLoopTags", {}, {}, true, 0, {}, ""},
    {"LoopInside", 100, 1999, true, 0, {{"100", "1900"}}, ""},
    {"EndOnTheLastSample", 1000, 2979, true, 0, {{"1000", "1980"}}, ""},
    {"EndTagAloneStartsAtZero", {}, 499, true, 0, {{"0", "500"}}, ""},
    {"OneSampleAtZero", 0, 0, true, 0, {{"0", "1"}}, ""},
    {"StartEqualsEnd", 700, 700, true, 0, {{"700", "1"}}, ""},
    {"StartTagAlone", 100, {}, true, 0, {}, ""},
    {"EndTagSaysNoLoop", 100, 0xFFFFFFFF, true, 0, {}, ""},
    {"EndBeforeStart", 2000, 1000, true, 0, {}, "the loop start 2000 is after the loop end 1000"},
    {"EndPastTheStream", 100, 2980, true, 0, {}, "the loop end 2980 is past the last sample 2979"},
    {"NoTotalLoopInside", 100, 1999, false, 0, {{"100", "1900"}}, ""},
    {"NoTotalEndPastTheBlocks",
     100,
     3500,
     false,
     0,
     {},
     "the loop end 3500 is past the last sample 2979",
     true},
    // The stream breaks off in its second block, after 1000 samples.
    {"CutBeforeTheLoopEnd",
     100,
     1999,
     true,
     2000,
     {},
     "the loop end 1999 is past the last sample 999",
     true},
    {"CutAfterTheLoopEnd", 100, 999, true, 2000, {{"100", "900"}}, ""},
};

class FlacLoopComments : public ::testing::TestWithParam<LoopCommentCase> {};

TEST_P(FlacLoopComments, AreThereExactlyWhenTheStreamLoops) {
    const LoopCommentCase& row = GetParam();
    testsupport::FamilyRecipe recipe = RecipeOf(Family::Adpcm, 2);
    recipe.loopStart = row.loopStart;
    recipe.loopEnd = row.loopEnd;
    recipe.writeTotal = row.writeTotal;
    std::vector<std::uint8_t> stream = testsupport::BuildFamilyStream(recipe);
    stream.resize(stream.size() - row.cutBytes);
    const MemoryOutput flac = DecodeToMemory(stream, Flac());
    ASSERT_TRUE(flac.result.KeepOutput()) << Describe(flac.result.problem);
    EXPECT_EQ(row.cutBytes != 0, IsCut(flac.result.problem.status));
    const testsupport::ParsedFlac f = testsupport::ReadFlac(flac.bytes);
    ASSERT_TRUE(f.valid) << f.error;
    EXPECT_EQ(f.samples, testsupport::ParseWav(DecodeToWav(stream).wav).samples);
    if (row.comments) {
        EXPECT_EQ(f.Comment("LOOPSTART"), row.comments->first);
        EXPECT_EQ(f.Comment("LOOPLENGTH"), row.comments->second);
    } else {
        EXPECT_EQ(f.Comment("LOOPSTART"), std::nullopt);
        EXPECT_EQ(f.Comment("LOOPLENGTH"), std::nullopt);
    }
    EXPECT_EQ(flac.result.loopIgnored, row.ignored);
    EXPECT_EQ(std::count(f.metadataTypes.begin(), f.metadataTypes.end(), kPadding),
              row.withdrawn ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Tags, FlacLoopComments, ::testing::ValuesIn(kLoopComments),
                         [](const auto& row) { return row.param.name; });

// A sink that takes `room` bytes and refuses the rest, as a full disk does.
class FullSink : public ByteSink {
  public:
    explicit FullSink(std::size_t room) : room_(room) {}
    bool Write(std::span<const std::uint8_t> bytes) override {
        if (bytes.size() > room_) {
            return false;
        }
        room_ -= bytes.size();
        return true;
    }
    bool RewriteStart(std::span<const std::uint8_t>) override { return true; }

  private:
    std::size_t room_;
};

TEST(FlacFailures, BecomeTheConvertersProblems) {
    const std::vector<std::uint8_t> stream =
        testsupport::BuildFamilyStream(RecipeOf(Family::Pcm, 2));
    for (const std::size_t room : {std::size_t{0}, std::size_t{30}, std::size_t{2000}}) {
        MemorySource source(stream);
        FullSink sink(room);
        const DecodeResult result = DecodeStream(source, sink, Flac());
        EXPECT_EQ(result.problem.status, Status::WriteError) << room;
        EXPECT_FALSE(result.KeepOutput()) << room;
    }

    // A rate beyond what STREAMINFO's 20 bits hold.
    testsupport::StreamRecipe fast;
    fast.kind = testsupport::StreamKind::Pcm16LePlanarTable;
    fast.sampleRate = 2'000'000;
    const MemoryOutput flac = DecodeToMemory(testsupport::EncodeStream(fast).bytes, Flac());
    EXPECT_EQ(flac.result.problem.status, Status::FlacSampleRate);
    EXPECT_EQ(Describe(flac.result.problem), "a FLAC file cannot hold the sample rate 2000000 Hz");
    EXPECT_TRUE(flac.bytes.empty());
}

}  // namespace
}  // namespace sx
