// The library wrapper and the float conversion.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "sx/codecs/FloatToPcm16.h"
#include "sx/codecs/MpegDecoder.h"
#include "tests/support/sx/MpegTestEncoders.h"

namespace testsupport {
namespace {

// Multiply by 32767 and truncate toward zero: a rounding or flooring conversion, or a scale of
// 32768, fails some row.
TEST(FloatToPcm16, ScalesBy32767TruncatesAndClamps) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<float, std::int16_t>> rows{
        {0.0f, 0},       {1.0f, 32767},       {-1.0f, -32767},     {0.5f, 16383},
        {-0.5f, -16383}, {-0.00001f, 0},      {0.99999f, 32766},   {1.5f, 32767},
        {-1.5f, -32768}, {-1.00002f, -32767}, {-1.00004f, -32768}, {inf, 32767},
        {-inf, -32768},  {std::nanf(""), 0},  {3.0e9f, 32767},     {-3.0e9f, -32768},
    };
    for (const auto& [in, out] : rows) {
        EXPECT_EQ(sx::FloatToPcm16(in), out) << in;
    }
}

// The whole-buffer conversion (eight at a time where the processor has vector instructions, the
// rest one by one) gives each sample what the one-sample conversion gives, whatever the length
// and wherever the awkward values fall.
TEST(FloatToPcm16, AppendConvertsEachSampleAsTheOneSampleConversion) {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> samples{0.5f,          -0.5f,     1.0f,      -1.0f,    1.5f,
                               -1.5f,         -1.00002f, -1.00004f, inf,      -inf,
                               std::nanf(""), 3.0e9f,    -3.0e9f,   0.99999f, -0.00001f};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> loudness(-1.2f, 1.2f);
    while (samples.size() < 64) {
        samples.push_back(loudness(random));
    }
    for (std::size_t length = 0; length <= samples.size(); ++length) {
        const std::span<const float> part = std::span(samples).first(length);
        std::vector<std::int16_t> out{123};  // appended after what is there
        sx::AppendPcm16(part, out);
        ASSERT_EQ(out.size(), length + 1);
        EXPECT_EQ(out[0], 123);
        for (std::size_t i = 0; i < length; ++i) {
            EXPECT_EQ(out[i + 1], sx::FloatToPcm16(part[i])) << "sample " << i << " of " << length;
        }
    }
}

struct Encoded {
    Bytes stream;
    std::vector<Bytes> frames;
};

Encoded Layer3Stereo() {
    Encoded e;
    e.stream = EncodeLayer3(MpegTestSignal(20000, 2, 5), 2, 44100, 128, true);
    e.frames = SplitMpegFrames(e.stream);
    return e;
}

// The library picks its synthesis code for the processor; the wrapper reports which.
TEST(MpegDecoder, UsesTheLibrarysSynthesisAndFloatOutput) {
    sx::MpegDecoder decoder;
    ASSERT_FALSE(decoder.Failed());
    EXPECT_NE(std::string(decoder.DecoderName()), "");
    const Encoded e = Layer3Stereo();
    std::vector<float> out;
    ASSERT_TRUE(decoder.Feed(e.stream));
    EXPECT_EQ(decoder.Read(out), sx::MpegDecoder::Result::NeedMore);
    EXPECT_EQ(decoder.Channels(), 2);
    EXPECT_EQ(decoder.FramesDecoded(), e.frames.size());
    EXPECT_EQ(out.size(), e.frames.size() * 1152 * 2);
    // Floats in [-1, 1], not 16-bit values in disguise.
    float peak = 0;
    for (float f : out) {
        peak = std::max(peak, std::fabs(f));
    }
    EXPECT_GT(peak, 0.1f);
    EXPECT_LE(peak, 1.01f);
}

// The library's output does not depend on how the bytes arrive.
TEST(MpegDecoder, AnyFeedSizeGivesTheSameFloats) {
    const Encoded e = Layer3Stereo();
    const std::vector<float> whole = DecodeMpegFloats(e.stream);
    for (std::size_t piece : {1, 7, 417, 5000}) {
        sx::MpegDecoder decoder;
        std::vector<float> out;
        for (std::size_t at = 0; at < e.stream.size(); at += piece) {
            const std::size_t size = std::min(piece, e.stream.size() - at);
            ASSERT_TRUE(decoder.Feed(std::span(e.stream).subspan(at, size)));
            ASSERT_EQ(decoder.Read(out), sx::MpegDecoder::Result::NeedMore);
        }
        EXPECT_EQ(out, whole) << "pieces of " << piece;
    }
}

TEST(MpegDecoder, ResetForgetsInputAndState) {
    const Encoded e = Layer3Stereo();
    const std::vector<float> whole = DecodeMpegFloats(e.stream);
    sx::MpegDecoder decoder;
    std::vector<float> out;
    // Half a stream, and half a frame of it still unread, before the reset.
    decoder.Feed(std::span(e.stream).first(e.stream.size() / 2 + 100));
    decoder.Read(out);
    ASSERT_TRUE(decoder.Reset());
    EXPECT_EQ(decoder.FramesDecoded(), 0u);
    out.clear();
    decoder.Feed(e.stream);
    decoder.Read(out);
    EXPECT_EQ(out, whole);
}

TEST(MpegDecoder, SaysWhenTheChannelCountChanges) {
    const auto stereo = SplitMpegFrames(EncodeLayer2(MpegTestSignal(8000, 2, 1), 2, 44100, 192));
    const auto mono = SplitMpegFrames(EncodeLayer2(MpegTestSignal(8000, 1, 1), 1, 44100, 96));
    sx::MpegDecoder decoder;
    std::vector<float> out;
    for (const Bytes& frame : {stereo[0], stereo[1], stereo[2], mono[0], mono[1]}) {
        decoder.Feed(frame);
    }
    EXPECT_EQ(decoder.Read(out), sx::MpegDecoder::Result::ChannelsChanged);
    EXPECT_EQ(out.size(), 3u * 1152 * 2);
    EXPECT_EQ(decoder.Channels(), 1);
}

// Random bytes are skipped or refused, never a crash; the sanitizer build checks the handle is
// released on every path, including a decoder moved from and one closed twice.
TEST(MpegDecoder, GarbageAndEveryWayOfEnding) {
    std::mt19937 random(3);
    Bytes junk(20000);
    for (auto& b : junk) {
        b = static_cast<std::uint8_t>(random());
    }
    sx::MpegDecoder decoder;
    std::vector<float> out;
    decoder.Feed(junk);
    const sx::MpegDecoder::Result result = decoder.Read(out);
    EXPECT_TRUE(result == sx::MpegDecoder::Result::NeedMore ||
                result == sx::MpegDecoder::Result::Failed ||
                result == sx::MpegDecoder::Result::ChannelsChanged);

    sx::MpegDecoder moved(std::move(decoder));
    sx::MpegDecoder assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(moved.Failed());  // NOLINT(bugprone-use-after-move): a moved-from decoder is done
    EXPECT_FALSE(moved.Feed(junk));
    assigned.Close();
    assigned.Close();
    EXPECT_TRUE(assigned.Failed());
    EXPECT_EQ(assigned.Read(out), sx::MpegDecoder::Result::Failed);
}

}  // namespace
}  // namespace testsupport
