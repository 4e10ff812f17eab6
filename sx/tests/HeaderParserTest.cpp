// The header parser from bytes in memory: defaults in their order, the tag list's corners, and
// the headers it must refuse.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "sx/ByteOrder.h"
#include "sx/CodecTable.h"
#include "sx/HeaderParser.h"
#include "tests/support/sx/TestBytes.h"

namespace sx {
namespace {

using namespace testsupport;

// One row of the defaults table: a header written as hex, and the fields the parser must fill in
// from it. An empty total means the header carries no total tag, so the parsed total must stay
// empty as well.
struct HeaderCase {
    std::string name;
    std::string hex;
    std::uint32_t platform;
    bool fieldsBigEndian;
    std::uint32_t version;
    std::uint32_t channels;
    std::uint32_t codec;
    std::uint32_t sampleRate;
    std::optional<std::uint32_t> total;
    bool newAdpcm;
    bool historyPrefix;
};

// GoogleTest finds this overload by argument lookup and uses it to print a parameter in failure
// messages. Printing only the row's name keeps those messages short.
void PrintTo(const HeaderCase& row, std::ostream* os) {
    *os << row.name;
}

// Builds the hex of the 33 bytes 0x00, 0x01, … 0x20 in order. It follows the "8f21" tag of the
// first row, whose length byte 0x21 is 33. The coefficients test below then expects the pairs 0x00
// 0x01 through 0x1e 0x1f.
std::string CoefficientBlob() {
    std::string hex;
    // The loop bound is inclusive, which gives 33 bytes rather than 32. It must match the 0x21
    // length in front of the blob, or the tag would run past its value.
    for (int i = 0; i <= 0x20; ++i) {
        constexpr char kDigits[] = "0123456789abcdef";
        // High nibble first, then low: i = 0x1e appends "1" and then "e".
        hex += kDigits[i >> 4];
        hex += kDigits[i & 15];
    }
    return hex;
}

// Tag values are read most-significant byte first, whatever the header's field order. In the
// second row, "85021000" is tag 0x85 of length 2 with value 0x1000 = 4096, though that stream is
// little-endian. In the third row, "84023e80" gives a rate of 0x3e80 = 16000. In the first row,
// "8503010000" gives a total of 0x010000 = 65536. A zero-length tag such as "8600" is legal.
const std::vector<HeaderCase> kHeaders{
    // 0xFC padding, a long-length user-data blob, a zero-length loop start, a coefficient blob.
    {"ConsoleDefaultRateAndTagCorners",
     "5343486c54000000 50540600 060165 fc 14ff00000003aabbcc fd 800102 820102 a00112 "
     "8503010000 8600 870300ffff 8f21" +
         CoefficientBlob() + "ff00",
     0x06, true, 2, 2, 0x12, 24000, 65536, false, false},
    {"DesktopWithoutCodecIsLittleEndianInterleavedPcm",
     "5343486c18000000 50540000 fd 820101 85021000 ff000000", 0x00, false, 0, 1, 0x00, 22050, 4096,
     false, false},
    {"LeadingFieldSkipped", "5343486c1c000000 00001000 50540100 fd 820102 84023e80 ff000000", 0x01,
     false, 0, 2, 0x05, 16000, std::nullopt, false, false},
    {"GenericStreamIsR3", "5343486c18000000 4753545201000000 fd 820101 ff000000", 0x08, true, 2, 1,
     0x0A, 48000, std::nullopt, true, false},
    {"DesktopVersionOneIsR1WithPrefix", "5343486c14000000 50540000 fd 800101 ff000000", 0x00, false,
     1, 1, 0x0A, 22050, std::nullopt, false, true},
    {"DesktopAdpcmCodec1IsStereoPacked", "5343486c14000000 50540000 fd 830107 ff000000", 0x00,
     false, 0, 1, 0x03, 22050, std::nullopt, false, false},
    {"ConsoleAdpcmCodec1IsPerChannel", "5343486c14000000 50540900 fd 830107 ff000000", 0x09, true,
     3, 1, 0x0A, 44100, std::nullopt, true, false},
    {"BigEndianDesktopEightBitPcmIsPlanar", "5343486c14000000 50540300 fd 810108 ff000000", 0x03,
     true, 0, 1, 0x09, 22050, std::nullopt, false, false},
    {"Codec2WinsOverCodec1", "5343486c14000000 50540000 fd 830100 a00108 ff", 0x00, false, 0, 1,
     0x08, 22050, std::nullopt, false, false},
    // Only a header that names no codec needs a version-0 default, which this platform lacks.
    {"Codec2AtVersionZeroWithoutPlatformDefault", "5343486c14000000 50540700 fd 800100 a00108 ff",
     0x07, false, 0, 1, 0x08, 24000, std::nullopt, false, false},
    {"AlternativeSectionEndsTheTags", "5343486c18000000 50540000 fd 820102 fe 820103 00000000",
     0x00, false, 0, 2, 0x00, 22050, std::nullopt, false, false},
    {"CoreTagsBeforeTheFormatSection", "5343486c14000000 50540a00 820104 fd ff000000", 0x0A, false,
     3, 4, 0x0A, 22050, std::nullopt, true, false},
    {"BigEndianSizes", "5343486c00000014 50540400 fd 820102 ff000000", 0x04, true, 0, 2, 0x07,
     22050, std::nullopt, false, false},
};

// Runs FillsInWhatTheTagsLeaveOut once for each row of kHeaders.
class HeaderDefaults : public ::testing::TestWithParam<HeaderCase> {};

// Every field of the row is checked, so a change to one default shows up under the name of the row
// that relies on it.
TEST_P(HeaderDefaults, FillsInWhatTheTagsLeaveOut) {
    const HeaderCase& row = GetParam();
    const HeaderResult parsed = ParseHeader(HexBytes(row.hex));
    ASSERT_EQ(parsed.problem.status, Status::Ok) << Describe(parsed.problem);
    const StreamInfo& info = parsed.info;
    EXPECT_EQ(info.platform, row.platform);
    EXPECT_EQ(info.fieldsBigEndian, row.fieldsBigEndian);
    EXPECT_EQ(info.version, row.version);
    EXPECT_EQ(info.channels, row.channels);
    EXPECT_EQ(info.codec, row.codec);
    EXPECT_EQ(info.sampleRate, row.sampleRate);
    EXPECT_EQ(info.totalSamples, row.total);
    EXPECT_EQ(info.newAdpcm, row.newAdpcm);
    EXPECT_EQ(info.historyPrefix, row.historyPrefix);
    // The table has no offset-table column: the parser must set it exactly when the version is 1
    // or more.
    EXPECT_EQ(info.offsetTable, row.version >= 1);
}

// GoogleTest accepts only letters, digits and underscores in test names, and each name must be
// unique. That is why the row names are written in CamelCase.
INSTANTIATE_TEST_SUITE_P(Headers, HeaderDefaults, ::testing::ValuesIn(kHeaders),
                         [](const auto& row) { return row.param.name; });

// Reuses the first row. Its "8600" is a zero-length loop start that must read as 0. Its
// "870300ffff" is an inclusive loop end of 0xffff, which becomes an exclusive end of 65536.
TEST(HeaderParser, KeepsLoopPointsAndCoefficients) {
    const HeaderResult parsed = ParseHeader(HexBytes(kHeaders[0].hex));
    ASSERT_EQ(parsed.problem.status, Status::Ok);
    EXPECT_EQ(parsed.info.loopStart, 0u);
    EXPECT_EQ(parsed.info.loopEndExclusive, 65536u);
    ASSERT_TRUE(parsed.info.coefficients[0].has_value());
    EXPECT_EQ((*parsed.info.coefficients[0])[0], 0x0001);
    // The 16th coefficient is built from blob bytes 0x1e and 0x1f, taken most-significant first.
    EXPECT_EQ((*parsed.info.coefficients[0])[15], 0x1e1f);
    // The header has only one coefficient tag, so the second channel's coefficients stay absent.
    EXPECT_FALSE(parsed.info.coefficients[1].has_value());
}

TEST(HeaderParser, ALoopEndAtTheLargestValueDoesNotWrapToZero) {
    // Loop end 0xFFFFFFFF is inclusive: its exclusive end lies one past it, above 32 bits.
    const HeaderResult parsed =
        ParseHeader(HexBytes("5343486c2000000050540000fd820101850210008704ffffffffff0000000000"));
    // The header size here is 0x20 = 32 bytes, and the loop-end tag "8704ffffffff" carries 4 bytes
    // of 0xff.
    ASSERT_EQ(parsed.problem.status, Status::Ok);
    // The exclusive end is 0xFFFFFFFF + 1. It can only hold that value if loopEndExclusive is
    // wider than 32 bits.
    EXPECT_EQ(parsed.info.loopEndExclusive, 0x100000000u);
}

// One header the parser must refuse, with the status it must give and the number the problem
// carries, or 0 where it carries none.
struct RefusalCase {
    std::string name;
    std::string hex;
    Status status;
    std::uint64_t value;
};

void PrintTo(const RefusalCase& row, std::ostream* os) {
    *os << row.name;
}

// Worked values: in SizeAboveLimit, the size bytes "ffff1000" read least-significant first give
// 0x0010ffff, and that size is reported. In UnknownWidePlatform, the bytes "0001" after "5054"
// give platform 0x100. In NoCodecAtVersionZero, the reported value is the platform, 5. In
// TextThatReadsLikeATrackId, the bytes after the id are reported most-significant first as
// 0x20424f41.
const std::vector<RefusalCase> kRefusals{
    {"Empty", "", Status::NotAStream, 0},
    {"OtherId", "5343446c0c00000000000000", Status::NotAStream, 0},
    {"IdOnly", "5343486c", Status::HeaderCut, 0},
    {"BlockLongerThanInput", "5343486c20000000 50540000 ff000000", Status::HeaderCut, 0},
    {"SizeBelowHeader", "5343486c04000000", Status::HeaderBlockSize, 4},
    {"SizeAboveLimit", "5343486cffff1000 50540000 ff000000", Status::HeaderBlockSize, 0x10ffff},
    {"NoEndTag", "5343486c10000000 50540000 fdfcfcfc", Status::HeaderPastBlock, 0},
    {"ValuePastBlock", "5343486c10000000 50540000 fd8404ac", Status::HeaderPastBlock, 0},
    {"LengthBytePastBlock", "5343486c10000000 50540000 fcfcfc84", Status::HeaderPastBlock, 0},
    {"LongLengthPastBlock", "5343486c14000000 50540000 14ff7fffffff0000", Status::HeaderPastBlock,
     0},
    {"LongLengthCut", "5343486c10000000 50540000 fc14ff00", Status::HeaderPastBlock, 0},
    {"GenericStreamCut", "5343486c0c000000 47535452", Status::HeaderPastBlock, 0},
    {"NoHeaderForm", "5343486c14000000 41424344 45464748 ff000000", Status::UnknownHeader, 0},
    {"UnknownPlatform", "5343486c10000000 50540b00 ff000000", Status::UnknownPlatform, 0x0B},
    {"UnknownWidePlatform", "5343486c10000000 50540001 ff000000", Status::UnknownPlatform, 0x100},
    {"NoChannels", "5343486c10000000 50540000 820100ff", Status::BadChannelCount, 0},
    {"SevenChannels", "5343486c10000000 50540000 820107ff", Status::BadChannelCount, 7},
    {"VersionFour", "5343486c10000000 50540000 800104ff", Status::UnknownVersion, 4},
    {"NoCodecAtVersionZero", "5343486c10000000 50540500 800100ff", Status::NoDefaultCodec, 5},
    {"UndefinedCodec1", "5343486c10000000 50540000 830103ff", Status::UnknownCodec, 3},
    {"FixedLayoutCut", "5343486c10000000 5041546c 00000000", Status::HeaderPastBlock, 0},
    {"TrackIdOnly", "5348454e", Status::HeaderCut, 0},
    {"TrackWithALowerCaseCode", "5348656e10000000 50540000 ff000000", Status::NotAStream, 0},
    {"TrackDataBlockFirst", "5344454e10000000 50540000 ff000000", Status::NotAStream, 0},
    {"TextThatReadsLikeATrackId", "53484f5720424f41 54", Status::HeaderBlockSize, 0x20424f41},
};

// The ids of a stream's own blocks, from its header block's id: the default ids, or a language
// track's, whatever its code; nothing for any other id.
TEST(StreamIds, FollowTheHeaderBlocksId) {
    // One header-block id, and the ids the stream's blocks must have, or none when the id is not a
    // header id.
    struct Case {
        std::uint32_t header;
        std::optional<StreamIds> ids;
    };
    // Only an upper-case letter pair after "SH" makes a language track. Lower case is refused, and
    // so are '@' and '[', which sit just below and just above 'A' to 'Z'. A data or end id given
    // in place of a header id is refused as well.
    const std::vector<Case> cases{
        {FourCc("SCHl"), StreamIds{FourCc("SCHl"), FourCc("SCDl"), FourCc("SCEl")}},
        {FourCc("SHFR"), StreamIds{FourCc("SHFR"), FourCc("SDFR"), FourCc("SEFR")}},
        {FourCc("SHAZ"), StreamIds{FourCc("SHAZ"), FourCc("SDAZ"), FourCc("SEAZ")}},
        {FourCc("SHfr"), std::nullopt},
        {FourCc("SH@Z"), std::nullopt},
        {FourCc("SHZ["), std::nullopt},
        {FourCc("SDFR"), std::nullopt},
        {FourCc("SCEl"), std::nullopt},
        {FourCc("MVhd"), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<StreamIds> ids = IdsOfHeader(c.header);
        // ASSERT ends the loop at the first wrong case, and the failing id is printed in hex.
        ASSERT_EQ(ids.has_value(), c.ids.has_value()) << std::hex << c.header;
        if (ids) {
            EXPECT_EQ(ids->header, c.ids->header);
            EXPECT_EQ(ids->data, c.ids->data);
            EXPECT_EQ(ids->end, c.ids->end);
        }
    }
}

// A language track's header is parsed as the default stream's, and says its language.
TEST(HeaderParser, ALanguageTracksHeaderSaysItsLanguage) {
    // The same header size and tags follow both ids, so any difference between the two parses can
    // only come from the id.
    const std::string tags = "18000000 50540000 fd 820101 85021000 ff000000";
    const HeaderResult plain = ParseHeader(HexBytes("5343486c" + tags));
    const HeaderResult track = ParseHeader(HexBytes("5348504c" + tags));
    ASSERT_EQ(track.problem.status, Status::Ok) << Describe(track.problem);
    // The expected language "PL" is the last two bytes of the track id "5348504c".
    EXPECT_EQ(track.info.language, "PL");
    // A default stream's language is the empty string, not a placeholder code.
    EXPECT_EQ(plain.info.language, "");
    EXPECT_EQ(track.info.codec, plain.info.codec);
    EXPECT_EQ(track.info.totalSamples, plain.info.totalSamples);
}

// Runs NameTheProblem once for each row of kRefusals.
class HeaderRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(HeaderRefusals, NameTheProblem) {
    const RefusalCase& row = GetParam();
    const HeaderResult parsed = ParseHeader(HexBytes(row.hex));
    EXPECT_EQ(parsed.problem.status, row.status) << Describe(parsed.problem);
    // The value is checked too, so a refusal must report the offending number, not only the
    // status.
    EXPECT_EQ(parsed.problem.value, row.value);
}

INSTANTIATE_TEST_SUITE_P(Headers, HeaderRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& row) { return row.param.name; });

TEST(Decodable, RefusesCodecsAndLayoutsItDoesNotDecode) {
    struct Row {
        const char* name;
        std::uint32_t codec;
        std::uint32_t version;
        std::uint32_t channels;
        std::uint32_t rate;
        Status status;
    };
    // The last refusal works out as follows: 6 channels × 2 bytes × 0x20000000 is 0x180000000.
    // That is past the 32 bits of a WAV header's byte rate.
    const std::vector<Row> rows{
        {"ps adpcm, oldest blocks", 0x05, 0, 2, 22050, Status::Ok},
        {"ps adpcm with an offset table", 0x05, 1, 6, 22050, Status::Ok},
        {"dsp adpcm", 0x12, 3, 1, 32000, Status::Ok},
        {"dsp adpcm without an offset table", 0x12, 0, 1, 32000, Status::UnsupportedLayout},
        {"vadpcm", 0x06, 1, 2, 22050, Status::Ok},
        {"vadpcm without an offset table", 0x06, 0, 1, 22050, Status::UnsupportedLayout},
        {"fixed-frame ima", 0x14, 2, 6, 24000, Status::Ok},
        {"fixed-frame ima without an offset table", 0x14, 0, 1, 24000, Status::UnsupportedLayout},
        {"layer i", 0x0E, 3, 2, 44100, Status::UnsupportedCodec},
        {"atrac3", 0x1A, 3, 2, 44100, Status::UnsupportedCodec},
        {"layer iii with three channels", 0x10, 3, 3, 44100, Status::UnsupportedChannels},
        {"layer ii without an offset table", 0x0F, 0, 2, 44100, Status::UnsupportedLayout},
        {"six-channel L3-custom", 0x17, 3, 6, 48000, Status::Ok},
        {"no such codec 0x11", 0x11, 3, 2, 44100, Status::UnknownCodec},
        {"no such codec 0x40", 0x40, 3, 2, 44100, Status::UnknownCodec},
        {"ima with three channels", 0x0D, 0, 3, 22050, Status::UnsupportedChannels},
        {"ima with an offset table", 0x0D, 1, 1, 22050, Status::UnsupportedLayout},
        {"stereo-packed with an offset table", 0x03, 1, 2, 22050, Status::UnsupportedLayout},
        {"sample rate 0", 0x0A, 3, 2, 0, Status::BadSampleRate},
        {"sample rate past the WAV byte rate", 0x00, 0, 6, 0x20000000, Status::BadSampleRate},
        {"six-channel R2", 0x0A, 3, 6, 48000, Status::Ok},
        {"mono IMA", 0x0D, 0, 1, 22050, Status::Ok},
    };
    for (const Row& row : rows) {
        StreamInfo info;
        info.codec = row.codec;
        info.version = row.version;
        // The offset table is derived from the version, as the parser does in the defaults test
        // above.
        info.offsetTable = row.version >= 1;
        info.channels = row.channels;
        info.sampleRate = row.rate;
        EXPECT_EQ(CheckDecodable(info).status, row.status) << row.name;
    }
}

// Every codec the table refuses is refused by its name and id, whatever the stream around it.
TEST(Decodable, RefusalsNameTheCodec) {
    // Only rows marked Refused are checked. The other rows are covered by the layout and codec
    // cases above.
    for (const CodecRow& row : kCodecTable) {
        if (row.support != CodecSupport::Refused) {
            continue;
        }
        StreamInfo info;
        info.codec = row.id;
        info.version = 3;
        info.offsetTable = true;
        info.sampleRate = 44100;
        const Problem problem = CheckDecodable(info);
        EXPECT_EQ(problem.status, Status::UnsupportedCodec) << row.name;
        // "0x%02X" prints, for example, "0x1A" in upper case, the form Describe uses.
        char id[8];
        std::snprintf(id, sizeof id, "0x%02X", row.id);
        EXPECT_EQ(Describe(problem), "codec " + std::string(id) + " (" + row.name +
                                         ") is not supported by this converter");
    }
    // Describe builds the message from the Problem alone, so the codec's name must come from its
    // id, not from a stream.
    EXPECT_EQ(Describe(Problem{Status::UnsupportedCodec, 0x1A, -1, 0x1A}),
              "codec 0x1A (ATRAC3) is not supported by this converter");
}

TEST(Decodable, LayoutRefusalsSayWhatTheStreamHas) {
    StreamInfo ima;
    ima.codec = 0x0D;
    ima.channels = 3;
    ima.sampleRate = 22050;
    EXPECT_EQ(Describe(CheckDecodable(ima)),
              "codec 0x0D (DVI/IMA ADPCM) is not supported with 3 channels");
    // After the channel count is made valid, an offset table at version 1 is the only thing left
    // for CheckDecodable to refuse.
    ima.channels = 1;
    ima.version = 1;
    ima.offsetTable = true;
    EXPECT_EQ(Describe(CheckDecodable(ima)),
              "codec 0x0D (DVI/IMA ADPCM) is not supported in streams of header version 1");
    // No codec has id 0x11, and ids past the table are not codecs either.
    ima.codec = 0x11;
    EXPECT_EQ(Describe(CheckDecodable(ima)), "unknown codec 0x11");
    ima.codec = 0x1C;
    EXPECT_EQ(Describe(CheckDecodable(ima)), "unknown codec 0x1C");
}

}  // namespace
}  // namespace sx
