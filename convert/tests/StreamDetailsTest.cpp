// The stream details read with the converter's header parser: a table of streams from the
// converter's test encoders (one per codec family and header form), headers that cannot be
// parsed, and the texts that the window shows.
#include "convert/StreamDetails.h"

#include "convert/LanguageNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/FileHandle.h"
#include "tests/support/FailureText.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/sx/MicroTalkTestEncoder.h"
#include "tests/support/sx/MpegStreamBuilder.h"
#include "tests/support/sx/StreamBuilder.h"

namespace {

using testsupport::StreamKind;

// Every stream is written after this many filler bytes, so each parsed or unparsed result is
// expected to report a start of 333.
constexpr std::size_t kFillerBytes = 333;

// The expected details of one stream in the table. `samples` is nullopt where the header carries
// no sample count.
struct DetailsCase {
    const char* name;
    std::vector<std::uint8_t> stream;
    std::uint32_t codecId;
    const char* codecName;
    std::uint32_t channels;
    std::uint32_t sampleRate;
    std::optional<std::uint32_t> samples;
};

// Builds a stream from the test encoder with two blocks of 56 and 28 samples at 22050 Hz, and
// pairs it with the details it should parse to. With writeTotal false the header holds no total,
// and the expected samples stay nullopt.
DetailsCase Encoded(const char* name, StreamKind kind, int channels, std::uint32_t codecId,
                    const char* codecName, bool writeTotal = true) {
    testsupport::StreamRecipe recipe;
    recipe.kind = kind;
    recipe.channels = channels;
    recipe.blockCounts = {56, 28};
    recipe.sampleRate = 22050;
    recipe.writeTotal = writeTotal;
    std::optional<std::uint32_t> total;
    if (writeTotal) {
        // The sum of the two block counts, 56 + 28.
        total = 84;
    }
    return {name,      testsupport::EncodeStream(recipe).bytes, codecId,
            codecName, static_cast<std::uint32_t>(channels),    22050,
            total};
}

// The head of a MicroTalk stream, which is all that the details read.
std::vector<std::uint8_t> MicroTalkHead(std::optional<std::uint32_t> codec1,
                                        std::optional<std::uint32_t> codec2,
                                        std::optional<std::uint32_t> total) {
    testsupport::MicroTalkStreamHeader header;
    header.codec1 = codec1;
    header.codec2 = codec2;
    header.total = total;
    // A head that names its codec through codec1 carries no version field.
    if (codec1) {
        header.version.reset();
    }
    std::vector<std::uint8_t> bytes = testsupport::MicroTalkHeaderBlock(header);
    // The end pattern follows the header block directly, with no audio blocks in between.
    bytes.insert(bytes.end(), testsupport::kExtractedEnd.begin(), testsupport::kExtractedEnd.end());
    return bytes;
}

class StreamDetailsTest : public ::testing::Test {
  protected:
    // A container with filler before and after the stream; the details of the stream in it,
    // which the container's name and the container open already give alike.
    convert::StreamDetails DetailsOf(const std::vector<std::uint8_t>& stream) {
        // The stream occupies file bytes [333, 333 + size), with 'x' filler in front and the text
        // "after" behind. A parser that ran past the end offset would meet bytes that are not the
        // stream's.
        const std::string bytes =
            std::string(kFillerBytes, 'x') + std::string(stream.begin(), stream.end()) + "after";
        testsupport::WriteFile(path_, bytes);
        // The end offset is exclusive, so sizeBytes should come back as stream.size().
        const convert::StreamDetails byName =
            convert::ReadStreamDetails(path_, kFillerBytes, kFillerBytes + stream.size());
        const platform::FileHandle open = platform::OpenForReading(path_);
        const convert::StreamDetails fromOpen =
            convert::ReadStreamDetails(open, kFillerBytes, kFillerBytes + stream.size());
        // Both forms are compared through their printed text plus the parsed flag. Only the fields
        // that DescribeStream prints are checked for agreement.
        EXPECT_EQ(Fields(fromOpen), Fields(byName));
        return byName;
    }

    static std::string Fields(const convert::StreamDetails& details) {
        // When parsing fails, DescribeStream prints the reason, so the reason is compared as well.
        return convert::DescribeStream(details) + (details.parsed ? "parsed" : "not parsed");
    }

    // This member is declared before path_, so it is constructed first and path_ can be built
    // inside it.
    testsupport::ScratchDirectory scratch_;
    const std::string path_ = scratch_ / "box.dat";
};

TEST_F(StreamDetailsTest, ReadsCodecChannelsRateAndSamplesOfEveryHeaderForm) {
    // One MPEG block of 1152 samples; the stream uses it twice, hence the expected 2304 samples.
    testsupport::MpegBlock block{1152, {testsupport::Bytes(200, 0x55)}};
    // The MicroTalk 10:1 row gives codec1 0x09 but expects codec id 0x04. The reported id is
    // therefore the converter's own, not the raw codec1 value.
    std::vector<DetailsCase> cases{
        Encoded("PT header, PCM", StreamKind::Pcm16Interleaved, 2, 0x00,
                "PCM 16-bit LE interleaved"),
        Encoded("PT header, 4-bit ADPCM", StreamKind::AdpcmR2, 2, 0x0A, "4-bit ADPCM"),
        Encoded("GSTR header, big-endian fields", StreamKind::AdpcmR3, 1, 0x0A, "4-bit ADPCM"),
        Encoded("PATl header", StreamKind::FixedLayoutPcm, 1, 0x08, "PCM 16-bit LE planar"),
        Encoded("PS-ADPCM", StreamKind::PsAdpcmTable, 2, 0x05, "PS-ADPCM"),
        Encoded("VADPCM", StreamKind::Vadpcm, 1, 0x06, "VADPCM"),
        Encoded("DSP-ADPCM, big-endian sizes", StreamKind::DspAdpcmBigEndian, 2, 0x12, "DSP-ADPCM"),
        Encoded("IMA in fixed frames", StreamKind::FixedIma, 1, 0x14, "IMA (fixed frames)"),
        Encoded("no total in the header", StreamKind::AdpcmR2, 1, 0x0A, "4-bit ADPCM", false),
        Encoded("codec1 naming the stereo-packed ADPCM", StreamKind::StereoPacked, 2, 0x03,
                "4-bit ADPCM, stereo-packed"),
        Encoded("codec1 naming DVI/IMA", StreamKind::Ima, 2, 0x0D, "DVI/IMA ADPCM"),
        {"MicroTalk 5:1", MicroTalkHead(std::nullopt, 0x16, 32000), 0x16, "MicroTalk 5:1", 1, 22050,
         32000},
        {"codec1 naming MicroTalk 10:1", MicroTalkHead(0x09, std::nullopt, std::nullopt), 0x04,
         "MicroTalk 10:1", 1, 22050, std::nullopt},
        {"MPEG Layer II",
         testsupport::BuildMpegStream(
             testsupport::RecipeOfBlocks(testsupport::kCodecMpegLayer2, 2, 48000, {block, block})),
         0x0F, "MPEG Layer II", 2, 48000, 2304},
    };
    for (const DetailsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const convert::StreamDetails details = DetailsOf(c.stream);
        EXPECT_TRUE(details.parsed);
        // A successful parse leaves the reason empty.
        EXPECT_EQ(details.reason, "");
        EXPECT_EQ(details.codecId, c.codecId);
        EXPECT_EQ(details.codecName, c.codecName);
        EXPECT_EQ(details.channels, c.channels);
        EXPECT_EQ(details.sampleRate, c.sampleRate);
        EXPECT_EQ(details.samples, c.samples);
        // Size and start come from the offsets passed in, not from anything in the header.
        EXPECT_EQ(details.sizeBytes, c.stream.size());
        EXPECT_EQ(details.start, kFillerBytes);
    }
}

// The stream with its header block's id changed into a language track's ("SH" and the code).
std::vector<std::uint8_t> AsTrack(std::vector<std::uint8_t> stream, const std::string& code) {
    // Byte 0 stays 'S', so the "SCHl" id becomes "SH" plus the two code characters. The code needs
    // at least two characters and the stream at least four bytes.
    stream[1] = 'H';
    stream[2] = static_cast<std::uint8_t>(code[0]);
    stream[3] = static_cast<std::uint8_t>(code[1]);
    return stream;
}

TEST_F(StreamDetailsTest, ALanguageTrackSaysItsLanguageBesideWhatItsHeaderSays) {
    testsupport::StreamRecipe recipe;
    recipe.channels = 2;
    recipe.sampleRate = 32000;
    const std::vector<std::uint8_t> stream = testsupport::EncodeStream(recipe).bytes;
    const convert::StreamDetails plain = DetailsOf(stream);
    // A stream that begins with SCHl has no language, and both language fields stay empty.
    EXPECT_EQ(plain.language, "");
    EXPECT_EQ(plain.languageName, "");
    struct Case {
        const char* code;
        const char* name;
    };
    // "QX" is not a known code, so its name comes back as the code itself.
    for (const Case& c : {Case{"FR", "French"}, Case{"GE", "German"}, Case{"QX", "QX"}}) {
        SCOPED_TRACE(c.code);
        const convert::StreamDetails track = DetailsOf(AsTrack(stream, c.code));
        EXPECT_TRUE(track.parsed) << track.reason;
        EXPECT_EQ(track.language, c.code);
        EXPECT_EQ(track.languageName, c.name);
        // Apart from the language, a track parses to exactly what the same header gives as a plain
        // stream.
        EXPECT_EQ(track.codecName, plain.codecName);
        EXPECT_EQ(track.channels, 2u);
        EXPECT_EQ(track.sampleRate, 32000u);
        EXPECT_EQ(track.samples, plain.samples);
    }
    // A header that cannot be parsed still names the track's language; a lower-case code is no
    // language track at all.
    const std::vector<std::uint8_t> cut(stream.begin(), stream.begin() + 12);
    const convert::StreamDetails cutTrack = DetailsOf(AsTrack(cut, "DE"));
    EXPECT_FALSE(cutTrack.parsed);
    EXPECT_EQ(cutTrack.reason, "the input ends inside the stream's header block");
    EXPECT_EQ(cutTrack.languageName, "German");
    // "SHfr" is not taken as a track id, so the stream is rejected as a whole and no language is
    // kept.
    const convert::StreamDetails lowerCase = DetailsOf(AsTrack(stream, "fr"));
    EXPECT_FALSE(lowerCase.parsed);
    EXPECT_EQ(lowerCase.language, "");
}

TEST(LanguageNameTest, NamesEveryKnownCodeInEnglishAndLeavesOthersAsTheyAre) {
    // Several names have two codes (GE/DE, SP/ES, JA/JP). An unknown code such as "KO", and the
    // empty code, come back unchanged.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"EN", "English"},
        {"FR", "French"},
        {"GE", "German"},
        {"DE", "German"},
        {"IT", "Italian"},
        {"SP", "Castilian Spanish"},
        {"ES", "Castilian Spanish"},
        {"MX", "Mexican Spanish"},
        {"RU", "Russian"},
        {"JA", "Japanese"},
        {"JP", "Japanese"},
        {"PL", "Polish"},
        {"BR", "Brazilian Portuguese"},
        {"KO", "KO"},
        {"", ""},
    };
    for (const auto& [code, name] : cases) {
        EXPECT_EQ(convert::LanguageName(code), name) << code;
    }
}

TEST_F(StreamDetailsTest, AHeaderThatCannotBeParsedComesBackWithTheReason) {
    testsupport::StreamRecipe recipe;
    const std::vector<std::uint8_t> good = testsupport::EncodeStream(recipe).bytes;
    // A copy of the good stream with only its four size bytes replaced. As big-endian they read
    // 0x00FFFF7F = 16777087, the figure the expected reason names; little-endian they would read
    // 0x7FFFFF00.
    std::vector<std::uint8_t> hugeSize = good;
    // Read big-endian (the smaller reading, which the converter takes): 0x00FFFF7F bytes.
    hugeSize[4] = 0x00;
    hugeSize[5] = 0xFF;
    hugeSize[6] = 0xFF;
    hugeSize[7] = 0x7F;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> stream;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"random bytes",
         {'R', 'I', 'F', 'F', 1, 2, 3, 4, 5, 6, 7, 8},
         "not a stream: the input does not begin with an SCHl block or a language track's header "
         "block"},
        {"cut inside the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 12),
         "the input ends inside the stream's header block"},
        {"impossible header size", hugeSize,
         "the header block has an impossible size (16777087 bytes)"},
        {"empty",
         {},
         "not a stream: the input does not begin with an SCHl block or a language track's header "
         "block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const convert::StreamDetails details = DetailsOf(c.stream);
        EXPECT_FALSE(details.parsed);
        EXPECT_EQ(details.reason, c.reason);
        // Even a failed parse reports the size and start it was given. For the empty case that is
        // 0 bytes at 333.
        EXPECT_EQ(details.sizeBytes, c.stream.size());
        EXPECT_EQ(details.start, kFillerBytes);
    }
}

// Only the head of a stream is read: the container is made to fail any read past the first
// piece of 4096 bytes, and a long stream is described from its header all the same. A header
// block larger than that piece is read whole, and no further.
TEST_F(StreamDetailsTest, ReadsOnlyTheHeaderBlockHoweverLongTheStream) {
    const testsupport::faults::ScopedClear clearFaults;
    testsupport::StreamRecipe recipe;
    recipe.kind = StreamKind::Pcm16Interleaved;
    recipe.sampleRate = 44100;
    // Twenty blocks of 1000 samples give the 20000 samples checked below.
    recipe.blockCounts = std::vector<std::uint32_t>(20, 1000);
    const std::vector<std::uint8_t> stream = testsupport::EncodeStream(recipe).bytes;
    // Makes sure the stream is far longer than the 4096 readable bytes, so reading it whole would
    // hit the injected fault.
    ASSERT_GT(stream.size(), 40000U);
    // The fault is tied to the path. It stays in force when DetailsOf rewrites the file, and for
    // the rest of this test.
    testsupport::faults::FailReadAfter(path_, 4096);
    const convert::StreamDetails longStream = DetailsOf(stream);
    EXPECT_TRUE(longStream.parsed) << longStream.reason;
    EXPECT_EQ(longStream.samples, 20000U);

    // The same header with 6000 bytes of padding after its tags, the block's size grown to
    // match.
    const std::uint32_t headerSize = stream[4] | (stream[5] << 8) | (stream[6] << 16);
    constexpr std::uint32_t kPaddingBytes = 6000;
    std::vector<std::uint8_t> padded(stream.begin(), stream.begin() + headerSize);
    // Zero padding after the header's tags, so the tags themselves are unchanged.
    padded.resize(headerSize + kPaddingBytes, 0);
    for (int i = 0; i < 4; ++i) {
        // All four size bytes are rewritten little-endian with the grown size, headerSize + 6000.
        padded[4 + i] = static_cast<std::uint8_t>((headerSize + kPaddingBytes) >> (8 * i));
    }
    // The audio blocks follow the padding, so they start where the new size says the header ends.
    padded.insert(padded.end(), stream.begin() + headerSize, stream.end());
    // The readable limit is raised to the grown block's size. The header must now be read whole,
    // in more than one 4096-byte piece, and nothing past it.
    testsupport::faults::FailReadAfter(path_, headerSize + kPaddingBytes);
    const convert::StreamDetails large = DetailsOf(padded);
    EXPECT_TRUE(large.parsed) << large.reason;
    EXPECT_EQ(large.sampleRate, 44100U);
}

TEST_F(StreamDetailsTest, AContainerThatCannotBeReadThrowsThePlatformsError) {
    // Nothing has been written at path_ yet, so opening fails and the platform's message names the
    // path.
    EXPECT_EQ(testsupport::FailureText([&] { convert::ReadStreamDetails(path_, 0, 100); }),
              "Cannot open file \"" + path_ + "\". No such file or directory");
    testsupport::WriteFile(path_, "short");
    // The file holds 5 bytes, so the range 100 to 200 lies wholly past its end and the read itself
    // fails.
    EXPECT_EQ(testsupport::FailureText([&] { convert::ReadStreamDetails(path_, 100, 200); }),
              "Stream read error");
}

// The form for a caller that has the container open (a scan) reads that file, whatever its name
// leads to by now.
TEST_F(StreamDetailsTest, TheOpenContainerIsReadWithoutItsName) {
    testsupport::StreamRecipe recipe;
    const std::vector<std::uint8_t> stream = testsupport::EncodeStream(recipe).bytes;
    testsupport::WriteFile(path_, std::string(stream.begin(), stream.end()));
    const platform::FileHandle open = platform::OpenForReading(path_);
    // The name is removed while the handle stays open. Only the handle can still reach the bytes.
    std::filesystem::remove(path_);

    const convert::StreamDetails details = convert::ReadStreamDetails(open, 0, stream.size());
    EXPECT_TRUE(details.parsed) << details.reason;
    EXPECT_EQ(details.codecName, "4-bit ADPCM");
    // Through the handle, a range past the end of the file fails with the same read error as
    // through the name.
    EXPECT_EQ(testsupport::FailureText([&] { convert::ReadStreamDetails(open, 100, 1 << 20); }),
              "Stream read error");
}

TEST(FormatLengthTest, GivesMinutesSecondsAndRoundedMilliseconds) {
    struct Case {
        std::uint64_t samples;
        std::uint32_t rate;
        const char* text;
    };
    // 44100*83 + 20160 samples is 83 s plus 0.45714 s, so 1:23.457. For 0xFFFFFFFF at 1 Hz,
    // 4294967295 s is 71582788 minutes (4294967280 s) plus 15 s. Rate 0 gives "unknown" rather
    // than a division.
    const std::vector<Case> cases{
        {0, 44100, "0:00.000"},
        {44100 * 83 + 20160, 44100, "1:23.457"},
        {1, 3, "0:00.333"},
        {2, 3, "0:00.667"},
        {1, 2000, "0:00.001"},             // half a millisecond rounds up
        {119999, 2000, "1:00.000"},        // 59.9995 s rounds into the next minute
        {3600 * 8000, 8000, "60:00.000"},  // no hours: minutes go on
        {0xFFFFFFFF, 1, "71582788:15.000"},
        {1000, 0, "unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convert::FormatLength(c.samples, c.rate), c.text)
            << c.samples << " at " << c.rate;
    }
}

TEST(DescribeStreamTest, ListsTheDetailsOrTheReasonWithSizeAndOffset) {
    convert::StreamDetails parsed;
    parsed.parsed = true;
    parsed.codecId = 0x0A;
    parsed.codecName = "4-bit ADPCM";
    parsed.channels = 2;
    parsed.sampleRate = 22050;
    // 22050*75 + 11025 samples is 75.5 s at 22050 Hz, printed as 1:15.500. The codec id prints as
    // two hex digits.
    parsed.samples = 22050 * 75 + 11025;
    parsed.sizeBytes = 123456;
    parsed.start = 7890;
    EXPECT_EQ(convert::DescribeStream(parsed),
              "Codec: 4-bit ADPCM (0x0A)\n"
              "Channels: 2\n"
              "Sample rate: 22050 Hz\n"
              "Length: 1:15.500\n"
              "Loop: none\n"
              "Size: 123456 bytes\n"
              "Start offset: 7890\n");
    parsed.samples.reset();
    parsed.loop = convert::StreamDetails::LoopState::Loop;
    parsed.loopStart = 22050;
    // This end is exclusive. The loop is 1764000 − 22050 = 1741950 samples, and 1764000 / 22050 =
    // 80 s gives 1:20.000.
    parsed.loopEnd = 22050 * 80;
    EXPECT_EQ(convert::DescribeStream(parsed),
              "Codec: 4-bit ADPCM (0x0A)\n"
              "Channels: 2\n"
              "Sample rate: 22050 Hz\n"
              "Length: unknown (the header gives no sample count)\n"
              "Loop: 0:01.000 to 1:20.000 (from sample 22050, 1741950 samples long)\n"
              "Size: 123456 bytes\n"
              "Start offset: 7890\n");

    convert::StreamDetails track = parsed;
    track.language = "FR";
    track.languageName = "French";
    // The Language line comes first. An ignored loop prints loopReason in place of the times.
    track.loop = convert::StreamDetails::LoopState::Ignored;
    track.loopReason = "the loop start 50 is after the loop end 49";
    EXPECT_EQ(convert::DescribeStream(track),
              "Language: French (FR)\n"
              "Codec: 4-bit ADPCM (0x0A)\n"
              "Channels: 2\n"
              "Sample rate: 22050 Hz\n"
              "Length: unknown (the header gives no sample count)\n"
              "Loop: ignored (the loop start 50 is after the loop end 49)\n"
              "Size: 123456 bytes\n"
              "Start offset: 7890\n");

    // A default-constructed result is unparsed. The reason line replaces the codec, channel, rate,
    // length and loop lines, but size and offset still follow.
    convert::StreamDetails unparsed;
    unparsed.reason =
        "not a stream: the input does not begin with an SCHl block or a language track's header "
        "block";
    unparsed.sizeBytes = 12;
    unparsed.start = 0;
    EXPECT_EQ(convert::DescribeStream(unparsed),
              "Header not readable: not a stream: the input does not begin with an SCHl block or a "
              "language track's header block\n"
              "Size: 12 bytes\n"
              "Start offset: 0\n");
    // When the name equals the code, the code is not repeated in parentheses.
    unparsed.language = "QX";
    unparsed.languageName = "QX";
    unparsed.reason = "the input ends inside the stream's header block";
    EXPECT_EQ(convert::DescribeStream(unparsed),
              "Language: QX\n"
              "Header not readable: the input ends inside the stream's header block\n"
              "Size: 12 bytes\n"
              "Start offset: 0\n");
}

// The loop that the header names, by the converter's rules, and the line that describes it.
TEST_F(StreamDetailsTest, TellTheLoopOrWhyItIsIgnored) {
    struct Row {
        const char* name;
        StreamKind kind;
        std::optional<std::uint32_t> loopStart;
        std::optional<std::uint32_t> loopEnd;
        bool writeTotal;
        std::string line;
    };
    // 84 samples at 22050 Hz.
    const std::vector<Row> rows{
        {"no loop tags", StreamKind::AdpcmR2, {}, {}, true, "Loop: none\n"},
        {"a loop", StreamKind::AdpcmR2, 20, 49, true,
         "Loop: 0:00.001 to 0:00.002 (from sample 20, 30 samples long)\n"},
        {"no total to check it against", StreamKind::AdpcmR2, 20, 199, false,
         "Loop: 0:00.001 to 0:00.009 (from sample 20, 180 samples long)\n"},
        {"the fixed-layout header's fields", StreamKind::FixedLayoutPcm, 0, 83, true,
         "Loop: 0:00.000 to 0:00.004 (from sample 0, 84 samples long)\n"},
        {"end tag that says no loop", StreamKind::AdpcmR2, 20, 0xFFFFFFFF, true, "Loop: none\n"},
        {"end past the stream", StreamKind::AdpcmR2, 20, 84, true,
         "Loop: ignored (the loop end 84 is past the last sample 83)\n"},
        {"end before start", StreamKind::AdpcmR2, 50, 49, true,
         "Loop: ignored (the loop start 50 is after the loop end 49)\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::StreamRecipe recipe;
        recipe.kind = row.kind;
        recipe.blockCounts = {56, 28};
        recipe.sampleRate = 22050;
        recipe.writeTotal = row.writeTotal;
        recipe.loopStart = row.loopStart;
        recipe.loopEnd = row.loopEnd;
        const convert::StreamDetails details = DetailsOf(testsupport::EncodeStream(recipe).bytes);
        // An ignored loop does not make the header unparsed, so every row must parse before its
        // loop line is checked.
        ASSERT_TRUE(details.parsed) << details.reason;
        EXPECT_EQ(convert::DescribeLoop(details), row.line);
    }
}

}  // namespace
