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
std::vector<Span> StreamsByTheRule(const std::string& bytes);

// Random containers rich in pieces of the markers, with gaps long enough to put markers on and
// across window borders, and streams long enough to span windows.
std::string RandomContainer(unsigned seed);

}  // namespace testsupport
