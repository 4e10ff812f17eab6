#pragma once

#include <ostream>
#include <string>

namespace tools {

// Scans the container at path with the player's own reading and finding of streams and writes
// one line per stream to out as it is found, "<row name>\t<start>\t<end>" with the offsets in
// decimal, then "Founded *.asf: N". Keeps nothing per stream, so a container of millions of
// streams costs no more memory than one of a few. On a failure writes its text to err and
// returns 1 (the lines written before it stay, without the count); returns 0 otherwise.
int ListStreams(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace tools
