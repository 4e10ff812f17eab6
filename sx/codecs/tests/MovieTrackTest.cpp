// The audio of movies: a language track decodes exactly as the same stream with the default ids,
// whatever the movie interleaves with it (video, other languages, a default stream), and ends as
// that stream ends when it is cut short or damaged.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sx/codecs/Decoder.h"
#include "tests/support/sx/EveryCut.h"
#include "tests/support/sx/MicroTalkTestEncoder.h"
#include "tests/support/sx/MovieCases.h"
#include "tests/support/sx/MpegStreamBuilder.h"
#include "tests/support/sx/MpegTestEncoders.h"
#include "tests/support/sx/StreamBuilder.h"

namespace testsupport {

void PrintTo(const MovieCase& movieCase, std::ostream* out) {
    *out << movieCase.name;
}

}  // namespace testsupport

namespace sx {
namespace {

using namespace testsupport;

// The decode read in pieces of every size must be the decode read whole.
void ExpectSameInEveryPiece(const std::vector<std::uint8_t>& stream,
                            const std::vector<std::uint8_t>& wav) {
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        MemorySource source(stream, chunk);
        VectorSink sink;
        const DecodeResult result = DecodeStream(source, sink);
        EXPECT_EQ(result.KeepOutput() ? sink.Bytes() : std::vector<std::uint8_t>{}, wav)
            << "read " << chunk << " bytes at a time";
    }
}

class MovieTrackTest : public ::testing::TestWithParam<MovieCase> {};

TEST_P(MovieTrackTest, EachTrackDecodesAsItsStreamWithTheDefaultIds) {
    const MovieCase& movieCase = GetParam();
    for (std::size_t i = 0; i < movieCase.recipe.audio.size(); ++i) {
        const std::string& language = movieCase.recipe.audio[i].language;
        SCOPED_TRACE("audio " + std::to_string(i) + " (" + language + ")");
        const std::vector<std::uint8_t> track = ExtractedTrack(movieCase, i);
        const MemoryDecode decoded = DecodeToWav(track);
        const MemoryDecode expected = DecodeToWav(ExpectedStream(movieCase, i));

        EXPECT_EQ(decoded.result.info.language, language);
        EXPECT_GT(decoded.result.frames, 0u);
        EXPECT_EQ(decoded.result.frames, expected.result.frames);
        EXPECT_EQ(decoded.wav, expected.wav);
        if (movieCase.recipe.corruptVideoRound) {
            // The walk stops at the video block whose size is impossible, keeping what came
            // before it; the stream without the blocks after it is cut off there too.
            EXPECT_EQ(decoded.result.problem.status, Status::BadBlockSize)
                << Describe(decoded.result.problem);
        } else {
            EXPECT_EQ(decoded.result.problem.status, expected.result.problem.status)
                << Describe(decoded.result.problem);
        }
        ExpectSameInEveryPiece(track, decoded.wav);
    }
}

INSTANTIATE_TEST_SUITE_P(Movies, MovieTrackTest, ::testing::ValuesIn(MovieCases()),
                         [](const auto& row) { return row.param.name; });

// ---- Every codec inside a language track --------------------------------------------------

struct CodecCase {
    std::string name;
    std::vector<std::uint8_t> stream;
    // What a correct decoder gives, in the WAV's order; empty where only the decode of the
    // stream with the default ids is the reference.
    std::vector<std::int16_t> samples;
};

void PrintTo(const CodecCase& row, std::ostream* out) {
    *out << row.name;
}

std::vector<CodecCase> CodecCases() {
    std::vector<CodecCase> rows;
    for (int k = 0; k <= static_cast<int>(StreamKind::FixedImaBigEndian); ++k) {
        StreamRecipe recipe;
        recipe.kind = static_cast<StreamKind>(k);
        recipe.channels = 2;
        recipe.blockCounts = {84, 50, 13, 28};
        recipe.seed = static_cast<std::uint32_t>(k) + 30;
        const EncodedStream encoded = EncodeStream(recipe);
        rows.push_back({StreamKindName(recipe.kind), encoded.bytes,
                        ToWavOrder(encoded.expected, recipe.channels)});
    }
    const std::vector<Bytes> layer2 =
        SplitMpegFrames(EncodeLayer2(MpegTestSignal(4000, 2, 3), 2, 32000, 64));
    rows.push_back({"MpegLayer2",
                    BuildMpegStream(RecipeOfBlocks(kCodecMpegLayer2, 2, 32000,
                                                   IntoBlocks(layer2, 1, 1152, 481))),
                    {}});
    std::vector<Bytes> granules;
    const Bytes mp3 = EncodeLayer3(MpegTestSignal(3000, 2, 4), 2, 32000, 64, false);
    for (const Bytes& frame : SplitMpegFrames(mp3)) {
        for (Bytes& granule : ToGranuleFrames(frame)) {
            granules.push_back(std::move(granule));
        }
    }
    rows.push_back({"L3Custom",
                    BuildMpegStream(RecipeOfBlocks(kCodecL3Custom, 2, 32000,
                                                   IntoBlocks(granules, 3, 576, 1105))),
                    {}});
    // The speech codec at 5:1, in its revision with frames of plain samples.
    MicroTalkStreamHeader header;
    header.version = 3;
    header.platform = 0x0A;
    header.codec2 = 0x16;
    std::vector<MicroTalkBlock> blocks;
    for (int b = 0; b < 3; ++b) {
        std::vector<RelpFrame> frames{EchoFrame(30, 10)};
        frames[0].subframes[1].pulses[9] = 1;
        if (b == 1) {
            frames[0].pcm = PcmRun{12, {300, -300, 150}, std::nullopt};
        }
        blocks.push_back({432, {RelpArea(frames, RelpStream{{}, true}, b == 0, b == 0 ? 1 : 0)}});
    }
    rows.push_back({"MicroTalk5To1PlainSampleFrames", MicroTalkStreamBytes(header, blocks), {}});
    return rows;
}

class CodecInTrackTest : public ::testing::TestWithParam<CodecCase> {};

TEST_P(CodecInTrackTest, DecodesAsInAStreamWithTheDefaultIds) {
    const CodecCase& row = GetParam();
    // The codec's stream in French, between an English track and a stream with the default ids.
    StreamRecipe english;
    english.channels = 2;
    english.blockCounts = {56, 56, 56, 56, 56};
    StreamRecipe plain;
    plain.kind = StreamKind::Pcm16Interleaved;
    plain.blockCounts = {100, 100};
    MovieRecipe recipe;
    recipe.audio = {
        {EncodeStream(english).bytes, "EN"}, {row.stream, "FR"}, {EncodeStream(plain).bytes, ""}};
    const Movie movie = BuildMovie(recipe);
    const Span& span = movie.spans[1];
    const std::vector<std::uint8_t> track(movie.bytes.begin() + span.start,
                                          movie.bytes.begin() + span.end);

    const MemoryDecode decoded = DecodeToWav(track);
    const MemoryDecode expected = DecodeToWav(row.stream);
    ASSERT_EQ(expected.result.problem.status, Status::Ok) << Describe(expected.result.problem);
    EXPECT_EQ(decoded.result.problem.status, Status::Ok) << Describe(decoded.result.problem);
    EXPECT_EQ(decoded.result.info.language, "FR");
    EXPECT_EQ(decoded.wav, expected.wav);
    if (!row.samples.empty()) {
        EXPECT_EQ(ParseWav(decoded.wav).samples, row.samples);
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, CodecInTrackTest, ::testing::ValuesIn(CodecCases()),
                         [](const auto& row) { return row.param.name; });

// ---- Damage --------------------------------------------------------------------------------

struct CorruptVideoCase {
    const char* name;
    std::uint32_t size;
    Status status;
};

void PrintTo(const CorruptVideoCase& row, std::ostream* out) {
    *out << row.name;
}

class CorruptVideoTest : public ::testing::TestWithParam<CorruptVideoCase> {};

TEST_P(CorruptVideoTest, StopsTheTracksThatCrossItWithWhatCameBefore) {
    StreamRecipe english;
    english.channels = 2;
    english.blockCounts = {56, 56, 56, 56, 56, 56};
    StreamRecipe french = english;
    french.kind = StreamKind::Ima;
    french.seed = 9;
    MovieRecipe recipe;
    recipe.audio = {{EncodeStream(english).bytes, "EN"}, {EncodeStream(french).bytes, "FR"}};
    recipe.corruptVideoRound = 4;
    recipe.corruptVideoSize = GetParam().size;
    const Movie movie = BuildMovie(recipe);

    for (std::size_t i = 0; i < recipe.audio.size(); ++i) {
        SCOPED_TRACE(recipe.audio[i].language);
        const Span& span = movie.spans[i];
        const std::vector<std::uint8_t> track(movie.bytes.begin() + span.start,
                                              movie.bytes.begin() + span.end);
        const MemoryDecode decoded = DecodeToWav(track);
        const MemoryDecode before =
            DecodeToWav(FirstBlocks(recipe.audio[i].stream, movie.blocksBeforeCorruptVideo[i]));
        EXPECT_EQ(decoded.result.problem.status, GetParam().status)
            << Describe(decoded.result.problem);
        EXPECT_EQ(decoded.result.frames, before.result.frames);
        EXPECT_GT(decoded.result.frames, 0u);
        EXPECT_EQ(decoded.wav, before.wav);
    }
}

const CorruptVideoCase kCorruptVideoCases[] = {
    {"AboveTheLargestBlock", 0xFFFFFFF0, Status::BadBlockSize},
    {"BelowABlockHeader", 4, Status::BadBlockSize},
    {"Zero", 0, Status::BadBlockSize},
    // Past the end of the track, and of the whole movie: the input ends inside the block.
    {"PastTheTracksEnd", 0x000FFF00, Status::BlockCut},
};

INSTANTIATE_TEST_SUITE_P(Sizes, CorruptVideoTest, ::testing::ValuesIn(kCorruptVideoCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The stream without its data blocks: the header, the count block and the end block.
std::vector<std::uint8_t> WithoutDataBlocks(const std::vector<std::uint8_t>& stream) {
    std::vector<std::uint8_t> kept;
    for (const std::vector<std::uint8_t>& block : SplitBlocks(stream)) {
        if (!std::equal(block.begin(), block.begin() + 4, "SCDl")) {
            kept.insert(kept.end(), block.begin(), block.end());
        }
    }
    return kept;
}

TEST(TrackWithoutData, EndsAsAStreamWithoutDataBlocksWhateverTheOthersHold) {
    for (const bool total : {true, false}) {
        SCOPED_TRACE(total ? "with a total" : "without a total");
        StreamRecipe recipe;
        recipe.channels = 2;
        recipe.blockCounts = {56, 56, 56};
        recipe.writeTotal = total;
        const std::vector<std::uint8_t> empty = WithoutDataBlocks(EncodeStream(recipe).bytes);
        recipe.seed = 5;
        MovieRecipe movieRecipe;
        movieRecipe.audio = {
            {EncodeStream(recipe).bytes, "FR"}, {empty, "EN"}, {EncodeStream(recipe).bytes, ""}};
        const Movie movie = BuildMovie(movieRecipe);
        const Span& span = movie.spans[1];
        const MemoryDecode decoded = DecodeToWav(std::vector<std::uint8_t>(
            movie.bytes.begin() + span.start, movie.bytes.begin() + span.end));
        const MemoryDecode expected = DecodeToWav(empty);

        EXPECT_EQ(decoded.result.problem.status, expected.result.problem.status)
            << Describe(decoded.result.problem);
        EXPECT_EQ(decoded.result.frames, 0u);
        EXPECT_EQ(decoded.result.KeepOutput(), expected.result.KeepOutput());
        EXPECT_EQ(decoded.wav, expected.wav);
    }
}

// Cut at every length, a track keeps what a default stream cut at the same place in its own
// blocks keeps: never a failure past the header, never a sample lost that a shorter cut kept,
// always the start of the full decode; and a cut inside the header block is refused as the
// default stream's is.
TEST(EveryCutOfATrack, KeepsAGrowingPrefixOfTheFullDecode) {
    const MovieCase movieCase = MovieCases().at(1);
    ASSERT_EQ(movieCase.name, "TwoLanguages");
    const std::vector<std::uint8_t> full = ExtractedTrack(movieCase, 0);
    const std::vector<std::uint8_t>& stream = movieCase.recipe.audio[0].stream;
    const std::size_t headerBytes = SplitBlocks(stream).front().size();
    for (std::size_t length = 0; length < headerBytes; ++length) {
        const MemoryDecode decoded = DecodeToWav(std::vector<std::uint8_t>(
            full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)));
        const MemoryDecode defaultCut = DecodeToWav(std::vector<std::uint8_t>(
            stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(length)));
        EXPECT_EQ(decoded.result.problem.status, defaultCut.result.problem.status) << length;
        EXPECT_FALSE(decoded.result.KeepOutput()) << length;
    }
    const EveryCutFindings cuts = CutAtEveryLength(full, headerBytes);
    EXPECT_EQ(cuts.problem, "");
    EXPECT_EQ(cuts.frames, DecodeToWav(stream).result.frames);
}

}  // namespace
}  // namespace sx
