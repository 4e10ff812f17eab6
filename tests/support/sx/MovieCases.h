#pragma once

// The movies that the scan's and the converter's tests share: small movie-like containers whose
// audio comes with the default ids or in language tracks, built from the test encoders' streams.
// The scan must list exactly movie.spans (in the order of their starts); the converter must
// decode each span as it decodes the same stream with the default ids (see ExpectedStream).

#include <string>
#include <vector>

#include "tests/support/MovieBuilder.h"

namespace testsupport {

struct MovieCase {
    std::string name;
    MovieRecipe recipe;
    Movie movie;
};

// Default only; two languages; default and two languages; six languages; a console codec, an
// MPEG codec and the speech codec in tracks; a language that appears only once, in the first of
// two movies joined together; an unterminated last track; a corrupt video block size; tracks
// with big-endian block sizes.
std::vector<MovieCase> MovieCases();

// What the converter must make of audio stream index of the case as a stream with the default
// ids: the whole stream, or the blocks of it that lie before a corrupt video block or the end
// of the file.
std::vector<std::uint8_t> ExpectedStream(const MovieCase& movieCase, std::size_t index);

// The bytes of the span of audio stream index, as the player extracts them.
std::vector<std::uint8_t> ExtractedTrack(const MovieCase& movieCase, std::size_t index);

// The spans of the case sorted by their starts: the rows of the scan.
std::vector<Span> ScanRows(const MovieCase& movieCase);

}  // namespace testsupport
