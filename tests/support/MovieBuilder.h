#pragma once

// Movie-like containers for the tests: a header block, video blocks of varied sizes, and the
// blocks of several audio streams interleaved round-robin between them, each stream with the
// default ids or renamed into a language track ("SHFR", "SCFR", "SDFR", "SEFR"). The streams
// come from the converter's test encoders, so a track's expected decode is the decode of the same
// stream with the default ids.
//
//   MovieRecipe recipe;
//   recipe.audio.push_back({EncodeStream(english).bytes, "EN"});
//   recipe.audio.push_back({EncodeStream(french).bytes, "FR"});
//   const Movie movie = BuildMovie(recipe);
//   // movie.spans[1]: the French track as the scan lists it

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Span.h"

namespace testsupport {

struct MovieAudio {
    // A stream with the default ids, from its header block to its end block (whole, or cut after
    // the end block's first size byte as the player extracts it).
    std::vector<std::uint8_t> stream;
    // The language code its ids take, two upper-case letters; empty keeps the default ids.
    std::string language;
    // False leaves its end block out: it then runs to the end of the file.
    bool terminated = true;
};

struct MovieRecipe {
    std::vector<MovieAudio> audio;
    // The byte order of the video blocks' size fields; the audio streams keep their own.
    bool bigEndianSizes = false;
    // Varies the video blocks' sizes and bytes.
    std::uint32_t seed = 1;
    // The video block that opens this round (counted from 0) gets the size field corruptVideoSize
    // instead of its own length, while the blocks after it stay where they are.
    std::optional<std::size_t> corruptVideoRound;
    std::uint32_t corruptVideoSize = 0;
};

struct Movie {
    std::vector<std::uint8_t> bytes;
    // For each audio stream of the recipe, in its order, the range that the scan lists: from its
    // header block to just past its end block's byte 0x08, or to the end of the file when it has
    // no end block or its size field is big-endian (whose first byte is then 0).
    std::vector<Span> spans;
    // For each audio stream, how many of its blocks (the header block counted) lie before the
    // corrupt video block, or all of them when there is none.
    std::vector<std::size_t> blocksBeforeCorruptVideo;
};

// "MVhd", then rounds until every stream is out: a video block ("MV0K" in the first round and
// every eighth after it, "MV0F" in the others, 8 to about 700 bytes), then the next block of each
// stream in turn; then two video blocks more.
Movie BuildMovie(const MovieRecipe& recipe);

// A stream's blocks by their size fields, read in the byte order that its header block's size
// decides (big-endian when it reads larger little-endian); a last block cut short is kept as it
// is.
std::vector<std::vector<std::uint8_t>> SplitBlocks(const std::vector<std::uint8_t>& stream);

// The stream made of the first count blocks of a stream, with no end block: what a track cut off
// before its next block holds of its own.
std::vector<std::uint8_t> FirstBlocks(const std::vector<std::uint8_t>& stream, std::size_t count);

}  // namespace testsupport
