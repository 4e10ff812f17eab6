/*
 * Builds the movie cases that the scan's and the converter's tests share, and derives from each
 * built case what those tests compare against. Each case's audio streams come from the test
 * encoders: the generic stream encoder, a Layer III stream of real frames, and a speech-codec
 * stream. Case hands those streams to BuildMovie. The mutated cases change the recipe after Case
 * and then rebuild the movie. Joined appends a second built movie to a first and shifts its spans.
 * ExpectedStream, ExtractedTrack and ScanRows only read a built case: its recipe's original
 * streams, and the movie's bytes, spans and per-track block counts.
 */
#include "tests/support/sx/MovieCases.h"

#include <algorithm>

#include "tests/support/sx/MicroTalkTestEncoder.h"
#include "tests/support/sx/MpegStreamBuilder.h"
#include "tests/support/sx/MpegTestEncoders.h"
#include "tests/support/sx/StreamBuilder.h"

namespace testsupport {
namespace {

// Fills a StreamRecipe field by field and keeps only the encoded bytes; bigEndianSizes defaults to
// false, so only the big-endian case passes it.
std::vector<std::uint8_t> Encoded(StreamKind kind, int channels,
                                  std::vector<std::uint32_t> blockCounts, std::uint32_t seed,
                                  bool bigEndianSizes = false) {
    StreamRecipe recipe;
    recipe.kind = kind;
    recipe.channels = channels;
    recipe.blockCounts = std::move(blockCounts);
    recipe.seed = seed;
    recipe.bigEndianSizes = bigEndianSizes;
    return EncodeStream(recipe).bytes;
}

// Layer III from a real encoder, two frames to a block.
std::vector<std::uint8_t> Layer3Stream() {
    // 4000 interleaved stereo frames with seed 5, encoded at 22050 Hz and 64 kbps with the bit
    // reservoir on, then cut into single MPEG frames.
    const std::vector<Bytes> frames =
        SplitMpegFrames(EncodeLayer3(MpegTestSignal(4000, 2, 5), 2, 22050, 64, true));
    // Each block holds two frames and counts 2 × 576 = 1152 samples, with no delay taken off the
    // first; RecipeOfBlocks sets the header total to the sum of those counts.
    return BuildMpegStream(
        RecipeOfBlocks(kCodecMpegLayer3, 2, 22050, IntoBlocks(frames, 2, 576, 0)));
}

// The speech codec at 10:1: blocks of one frame each, the first with the parameter header.
std::vector<std::uint8_t> MicroTalkStream() {
    const RelpStream bits{{}, false};
    std::vector<MicroTalkBlock> blocks;
    for (int i = 0; i < 4; ++i) {
        // The first argument grows by 3 per block (20, 23, 26, 29), and pulse 5 of subframe 0
        // alternates between 1 and -1, so neighbouring blocks differ in both.
        std::vector<RelpFrame> frames{EchoFrame(20 + 3 * static_cast<std::uint32_t>(i), 12)};
        frames[0].subframes[0].pulses[5] = i % 2 == 0 ? 1 : -1;
        frames[0].subframes[3].pulses[40] = 1;
        // Each block counts 432 samples; only block 0 passes true and 1 to RelpArea.
        blocks.push_back({432, {RelpArea(frames, bits, i == 0, i == 0 ? 1 : 0)}});
    }
    MicroTalkStreamHeader header;
    // 4 blocks × 432 = 1728, the sum of the block counts.
    header.total = 4 * 432;
    return MicroTalkStreamBytes(header, blocks);
}

// The movie is built here from the recipe as given, so a caller that changes the recipe afterwards
// must call BuildMovie again; the seed defaults to 1.
MovieCase Case(std::string name, std::vector<MovieAudio> audio, std::uint32_t seed = 1) {
    MovieCase movieCase;
    movieCase.name = std::move(name);
    movieCase.recipe.audio = std::move(audio);
    movieCase.recipe.seed = seed;
    movieCase.movie = BuildMovie(movieCase.recipe);
    return movieCase;
}

// Two movies, one after the other, as one case: the recipe is the first one's with the second's
// audio after it, and the spans those of both.
MovieCase Joined(std::string name, const MovieCase& first, const MovieCase& second) {
    // Starts from a full copy of the first case, so the recipe's fields other than audio (the seed
    // and the rest) stay the first movie's.
    MovieCase joined = first;
    joined.name = std::move(name);
    // The second movie's spans are offsets into its own bytes; adding the first's length moves
    // them into the joined bytes, e.g. with a 1000-byte first movie a span {10, 200} becomes
    // {1010, 1200}.
    const auto shift = static_cast<std::int64_t>(first.movie.bytes.size());
    joined.movie.bytes.insert(joined.movie.bytes.end(), second.movie.bytes.begin(),
                              second.movie.bytes.end());
    for (const MovieAudio& audio : second.recipe.audio) {
        joined.recipe.audio.push_back(audio);
    }
    for (const Span& span : second.movie.spans) {
        joined.movie.spans.push_back({span.start + shift, span.end + shift});
    }
    // Block counts are counts, not byte offsets, so they are appended unshifted, in the same order
    // as the audio and spans appended above.
    for (const std::size_t blocks : second.movie.blocksBeforeCorruptVideo) {
        joined.movie.blocksBeforeCorruptVideo.push_back(blocks);
    }
    return joined;
}

}  // namespace

std::vector<MovieCase> MovieCases() {
    std::vector<MovieCase> cases;
    // Three and five block counts; every encoded stream below uses one of these lists, except the
    // SP track of SixLanguages with {28, 28}.
    const std::vector<std::uint32_t> shortBlocks{56, 84, 28};
    const std::vector<std::uint32_t> longBlocks{140, 56, 100, 84, 13};

    // Each Encoded call gets its own seed, numbered 1 to 24 down the list, so no two tracks are
    // built from the same seed.
    cases.push_back(Case("DefaultOnly", {{Encoded(StreamKind::AdpcmR2, 2, longBlocks, 1), ""}}));
    cases.push_back(Case("TwoLanguages",
                         {{Encoded(StreamKind::AdpcmR2, 2, longBlocks, 2), "EN"},
                          {Encoded(StreamKind::Pcm16Interleaved, 1, shortBlocks, 3), "FR"}},
                         2));
    cases.push_back(Case("DefaultAndTwoLanguages",
                         {{Encoded(StreamKind::StereoPacked, 2, shortBlocks, 4), ""},
                          {Encoded(StreamKind::AdpcmR1, 2, longBlocks, 5), "EN"},
                          {Encoded(StreamKind::Ima, 1, shortBlocks, 6), "DE"}},
                         3));
    cases.push_back(Case("SixLanguages",
                         {{Encoded(StreamKind::AdpcmR2, 1, longBlocks, 7), "EN"},
                          {Encoded(StreamKind::Pcm16Interleaved, 2, shortBlocks, 8), "FR"},
                          {Encoded(StreamKind::AdpcmOldest, 2, shortBlocks, 9), "GE"},
                          {Encoded(StreamKind::Pcm8Interleaved, 1, longBlocks, 10), "IT"},
                          {Encoded(StreamKind::AdpcmR3, 2, {28, 28}, 11), "SP"},
                          {Encoded(StreamKind::Ima, 2, longBlocks, 12), "RU"}},
                         4));
    cases.push_back(Case("ConsoleMpegAndSpeechCodecs",
                         {{Encoded(StreamKind::PsAdpcmTable, 2, longBlocks, 13), "JA"},
                          {Layer3Stream(), "PL"},
                          {MicroTalkStream(), "BR"}},
                         5));
    // Both halves get empty names because only the joined case's name is kept; FR appears only in
    // the first movie, while EN and DE appear in both.
    cases.push_back(Joined("LanguageAppearingOnce",
                           Case("",
                                {{Encoded(StreamKind::AdpcmR2, 2, shortBlocks, 14), "EN"},
                                 {Encoded(StreamKind::AdpcmR2, 1, longBlocks, 15), "FR"},
                                 {Encoded(StreamKind::Pcm16Interleaved, 2, shortBlocks, 16), "DE"}},
                                6),
                           Case("",
                                {{Encoded(StreamKind::Ima, 2, longBlocks, 17), "EN"},
                                 {Encoded(StreamKind::AdpcmR1, 1, shortBlocks, 18), "DE"}},
                                7)));

    MovieCase unterminated =
        Case("UnterminatedLastTrack", {{Encoded(StreamKind::AdpcmR2, 2, shortBlocks, 19), "EN"},
                                       {Encoded(StreamKind::AdpcmR2, 2, longBlocks, 20), "FR"}});
    // The second track is marked unterminated after Case has already built the movie, so the movie
    // is rebuilt from the changed recipe on the next line.
    unterminated.recipe.audio[1].terminated = false;
    unterminated.movie = BuildMovie(unterminated.recipe);
    cases.push_back(unterminated);

    MovieCase corrupt = Case("CorruptVideoBlockSize",
                             {{Encoded(StreamKind::AdpcmR2, 2, longBlocks, 21), "EN"},
                              {Encoded(StreamKind::Pcm16Interleaved, 1, longBlocks, 22), "FR"}});
    // The video block of round 3 gets the size 0xFFFFFFF0; the rebuilt movie's
    // blocksBeforeCorruptVideo is what ExpectedStream trims each track to.
    corrupt.recipe.corruptVideoRound = 3;
    corrupt.recipe.corruptVideoSize = 0xFFFFFFF0;
    corrupt.movie = BuildMovie(corrupt.recipe);
    cases.push_back(corrupt);

    MovieCase bigEndian =
        Case("BigEndianBlockSizes",
             {{Encoded(StreamKind::Pcm16BePlanarOldest, 2, shortBlocks, 23, true), "MX"},
              {Encoded(StreamKind::AdpcmR1, 2, longBlocks, 24, true), "JP"}});
    // The streams (through Encoded's last argument) and the movie itself both use big-endian
    // sizes; the movie is rebuilt because Case built it with the default.
    bigEndian.recipe.bigEndianSizes = true;
    bigEndian.movie = BuildMovie(bigEndian.recipe);
    cases.push_back(bigEndian);
    return cases;
}

// Returns the whole stream only when the track is terminated and all its blocks lie before the
// cut; otherwise its first min(before, ownBlocks - 1) blocks, so an unterminated track loses at
// least its last block. E.g. with 5 blocks and before = 2 the result is 2 blocks; unterminated
// with before = 5 it is 4.
std::vector<std::uint8_t> ExpectedStream(const MovieCase& movieCase, std::size_t index) {
    const MovieAudio& audio = movieCase.recipe.audio.at(index);
    const std::size_t before = movieCase.movie.blocksBeforeCorruptVideo.at(index);
    const std::size_t ownBlocks = SplitBlocks(audio.stream).size();
    if (audio.terminated && before == ownBlocks) {
        return audio.stream;
    }
    return FirstBlocks(audio.stream, std::min(before, ownBlocks - 1));
}

// Copies the half-open byte range [start, end) of the track's span; at() throws for an index past
// the spans.
std::vector<std::uint8_t> ExtractedTrack(const MovieCase& movieCase, std::size_t index) {
    const Span& span = movieCase.movie.spans.at(index);
    return std::vector<std::uint8_t>(movieCase.movie.bytes.begin() + span.start,
                                     movieCase.movie.bytes.begin() + span.end);
}

// Copies the spans and orders them by start, since spans follow the recipe's audio order while the
// scan lists tracks by their start.
std::vector<Span> ScanRows(const MovieCase& movieCase) {
    std::vector<Span> rows = movieCase.movie.spans;
    std::sort(rows.begin(), rows.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    return rows;
}

}  // namespace testsupport
