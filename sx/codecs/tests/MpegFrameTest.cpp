// The MPEG frame header and the walk over a block's frames.

#include <gtest/gtest.h>

#include <optional>

#include "sx/codecs/MpegFrameHeader.h"
#include "sx/codecs/MpegFrameWalker.h"
#include "tests/support/sx/MpegTestEncoders.h"
#include "tests/support/sx/TestBytes.h"

namespace testsupport {
namespace {

struct HeaderCase {
    // A row of the header table: the bytes as hex text and what ParseMpegFrameHeader must report
    // for them. A layer of 0 marks a header the parser must refuse, and the row's other fields are
    // then never compared.
    const char* name;
    const char* hex;
    // Expected: layer, sample rate, channels, frame bytes, samples per frame; layer 0 = invalid.
    int layer;
    int rate;
    int channels;
    std::size_t bytes;
    int samples;
};

// Prints only the row's name, so gtest names a failing case by it instead of dumping the struct's
// bytes.
void PrintTo(const HeaderCase& row, std::ostream* os) {
    *os << row.name;
}

// The two Layer3 rows at 44100 expect 417 and 418 bytes: the padded frame is one byte longer. The
// last row has only three bytes.
const HeaderCase kHeaders[]{
    {"Mpeg1Layer3At128k", "FF FB 90 64", 3, 44100, 2, 417, 1152},
    {"Mpeg1Layer3PaddedFrame", "FF FB 92 64", 3, 44100, 2, 418, 1152},
    {"Mpeg1Layer2MonoAt224k", "FF FD B0 C0", 2, 44100, 1, 731, 1152},
    {"Mpeg1Layer2WithCrcAt48k", "FF FC 64 00", 2, 48000, 2, 288, 1152},
    {"Mpeg2Layer3At64k", "FF F3 84 40", 3, 24000, 2, 192, 576},
    {"Mpeg25Layer3At8k", "FF E3 14 C0", 3, 12000, 1, 48, 576},
    {"Mpeg2Layer2At160k", "FF F5 E8 00", 2, 16000, 2, 1440, 1152},
    {"Mpeg1Layer1", "FF FF 14 00", 1, 48000, 2, 32, 384},
    {"FreeFormatBitrate", "FF FB 00 64", 0, 0, 0, 0, 0},
    {"BitrateIndex15", "FF FB F0 64", 0, 0, 0, 0, 0},
    {"ReservedRate", "FF FB 9C 64", 0, 0, 0, 0, 0},
    {"ReservedVersion", "FF EB 90 64", 0, 0, 0, 0, 0},
    {"ReservedLayer", "FF F9 90 64", 0, 0, 0, 0, 0},
    {"ElevenSyncBitsMissing", "FF DB 90 64", 0, 0, 0, 0, 0},
    {"ThreeBytesOnly", "FF FB 90", 0, 0, 0, 0, 0},
};

class FrameHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(FrameHeader, GivesLengthAndLayout) {
    const HeaderCase& row = GetParam();
    const Bytes bytes = HexBytes(row.hex);
    const std::optional<sx::MpegFrameHeader> header = sx::ParseMpegFrameHeader(bytes);
    // A refused row ends here once no header is returned, so its zero expectations are never
    // checked.
    if (row.layer == 0) {
        EXPECT_FALSE(header.has_value());
        return;
    }
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->layer, row.layer);
    EXPECT_EQ(header->sampleRate, row.rate);
    EXPECT_EQ(header->channels, row.channels);
    EXPECT_EQ(header->frameBytes, row.bytes);
    EXPECT_EQ(header->samplesPerFrame, row.samples);
}

INSTANTIATE_TEST_SUITE_P(Headers, FrameHeader, ::testing::ValuesIn(kHeaders),
                         [](const auto& row) { return std::string(row.param.name); });

// Frames encoded by a real encoder agree with the parser's lengths (padded frames included).
TEST(FrameHeader, LengthsAgreeWithEncodedStreams) {
    const auto signal = MpegTestSignal(22050, 2, 3);
    for (const Bytes& stream :
         {EncodeLayer2(signal, 2, 44100, 192), EncodeLayer3(signal, 2, 44100, 128, true),
          EncodeLayer3(signal, 2, 22050, 40, true)}) {
        // Each frame that SplitMpegFrames cuts out must be exactly as long as its own header says.
        // This checks the parser against lengths from real encoder output, including padded
        // frames.
        for (const Bytes& frame : SplitMpegFrames(stream)) {
            const auto header = sx::ParseMpegFrameHeader(frame);
            ASSERT_TRUE(header.has_value());
            EXPECT_EQ(header->frameBytes, frame.size());
        }
    }
}

// Concatenates the parts in order, so one area can mix frames, layers, channel counts and trailing
// bytes for the walker.
Bytes Join(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

TEST(FrameWalker, TakesWholeFramesUpToPaddingOrTheEnd) {
    const auto stereo = SplitMpegFrames(EncodeLayer2(MpegTestSignal(4000, 2, 1), 2, 44100, 192));
    const auto mono = SplitMpegFrames(EncodeLayer2(MpegTestSignal(4000, 1, 1), 1, 44100, 96));
    const auto layer3 =
        SplitMpegFrames(EncodeLayer3(MpegTestSignal(4000, 2, 1), 2, 44100, 128, false));
    // The byte length of the first three stereo frames. The walk over the padded area must claim
    // exactly this much and leave the 40 zero bytes unclaimed.
    const std::size_t three = stereo[0].size() + stereo[1].size() + stereo[2].size();

    Bytes padded = Join({stereo[0], stereo[1], stereo[2]});
    padded.resize(padded.size() + 40, 0);
    // The run reports frames taken, bytes consumed and samples. Three frames of 1152 give 3456
    // samples.
    sx::MpegFrameRun run = sx::WalkMpegFrames(padded, 2, 2);
    EXPECT_EQ(run.frames, 3u);
    EXPECT_EQ(run.bytes, three);
    EXPECT_EQ(run.samples, 3u * 1152);
    EXPECT_FALSE(run.channelMismatch);

    // The last frame cut short by the end of the area is not taken.
    Bytes cut = Join({stereo[0], stereo[1], stereo[2]});
    // Dropping the last byte leaves the third frame incomplete, so only the first two are taken.
    cut.pop_back();
    EXPECT_EQ(sx::WalkMpegFrames(cut, 2, 2).frames, 2u);

    // A frame of the other layer ends the walk as padding does.
    EXPECT_EQ(sx::WalkMpegFrames(Join({stereo[0], layer3[0], stereo[1]}), 2, 2).frames, 1u);

    // A whole frame with another channel count ends it and says so.
    run = sx::WalkMpegFrames(Join({stereo[0], mono[0], stereo[1]}), 2, 2);
    EXPECT_EQ(run.frames, 1u);
    EXPECT_TRUE(run.channelMismatch);

    // An empty area and one of 100 zero bytes both give a run of no frames.
    EXPECT_EQ(sx::WalkMpegFrames({}, 2, 2).frames, 0u);
    EXPECT_EQ(sx::WalkMpegFrames(Bytes(100, 0), 2, 2).frames, 0u);
}

}  // namespace
}  // namespace testsupport
