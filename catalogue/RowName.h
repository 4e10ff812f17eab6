#pragma once

#include <cstdint>
#include <string>

namespace catalogue {

// Appends the name of row index (0 for the first) to out: the container's file name, the row's
// number counted from 1, and ".asf", with nothing between them ("music.dat" gives
// "music.dat1.asf", "music.dat2.asf" and on). The file name's own extension stays in place.
void AppendRowName(std::string& out, const std::string& fileName, std::int64_t index);

// The name of row index, as AppendRowName makes it.
std::string RowName(const std::string& fileName, std::int64_t index);

}  // namespace catalogue
