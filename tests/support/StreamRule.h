#pragma once

#include <string>
#include <vector>

#include "catalogue/StreamCatalogue.h"
#include "tests/support/ContainerBuilder.h"

namespace testsupport {

// The streams the catalogue lists, below its counts.
std::vector<Span> Listed(const catalogue::StreamCatalogue& catalogue);

// The rule, written as plainly as it reads: from position P, the next start marker s; its end
// is just past the next end pattern at or after s + 4, or the end of the file; go on from there.
// Then the same for the language tracks of each language on its own, with a header block of that
// language that looks like one as the start marker and "SE", the code and 0x08 as the end
// pattern. All of them in the order of their starts.
std::vector<Span> StreamsByTheRule(const std::string& bytes);

// Whether the bytes at at are a language track's header block that looks like one: "SH" and two
// upper-case letters, a size field that lies between 12 and 0xFFFFF when read in the byte order
// that gives the smaller value, and "PT", "GSTR" or "PATl" at the payload's start, or 4 bytes on
// when the size leaves room for them there.
bool LooksLikeTrackHeader(const std::string& bytes, std::size_t at);

// Random containers rich in pieces of the markers, with gaps long enough to put markers on and
// across window borders, and streams long enough to span windows.
std::string RandomContainer(unsigned seed);

// The same with pieces of language tracks too: header blocks that look like one and others that
// do not (text such as "SHOW", sizes out of range, no header form), end patterns, and their
// fragments.
std::string RandomContainerWithTracks(unsigned seed);

}  // namespace testsupport
