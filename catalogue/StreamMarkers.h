#pragma once

#include <array>
#include <cstdint>

namespace catalogue {

// Every stream opens with "SCHl" and closes with "SCEl" followed by the byte 0x08.
inline constexpr std::array<std::uint8_t, 4> kStartPattern = {0x53, 0x43, 0x48, 0x6C};
inline constexpr std::array<std::uint8_t, 5> kEndPattern = {0x53, 0x43, 0x45, 0x6C, 0x08};

// The audio of a movie comes in language tracks: a track opens with a header block "SH" and a
// language code of two upper-case letters ("SHEN", "SHFR"), and closes with "SE", the same code
// and the byte 0x08 ("SEEN" 0x08). Its id alone is no proof: it must look like a header block.
inline constexpr std::uint8_t kTrackHeaderRole = 'H';
inline constexpr std::uint8_t kTrackEndRole = 'E';
inline constexpr std::uint8_t kTrackEndByte = 0x08;
inline constexpr int kLanguageCodes = 26 * 26;

// The most container bytes that one window pass of the scan covers.
inline constexpr std::int64_t kScanChunkSize = 100000;

}  // namespace catalogue
