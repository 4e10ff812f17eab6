#pragma once

// Reads a FLAC file back with libFLAC's own decoder, for the tests of the converter's FLAC
// output: its samples, its STREAMINFO and its Vorbis comments, with the MD5 signature checked.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct ParsedFlac {
    // Decoded to its end without an error, with an MD5 signature that is there and matches the
    // decoded samples.
    bool valid = false;
    std::string error;  // why not
    std::uint32_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t bitsPerSample = 0;
    std::uint64_t totalSamples = 0;           // STREAMINFO's
    std::vector<std::int16_t> samples;        // interleaved in the file's channel order
    std::vector<std::string> comments;        // "NAME=value"
    std::vector<std::uint8_t> metadataTypes;  // the metadata blocks' types, in order

    // The value of the first comment of this name; nothing without one.
    std::optional<std::string> Comment(std::string_view name) const;
    // The speakers the channels stand for, as a WAVEFORMATEXTENSIBLE mask: the channel mask
    // comment, else FLAC's layout for the channel count.
    std::uint32_t ChannelMask() const;
};

ParsedFlac ReadFlac(const std::vector<std::uint8_t>& bytes);

// The samples of one speaker (a single bit of a WAVEFORMATEXTENSIBLE mask), taken from
// interleaved samples whose channels stand for the bits of `mask` in rising order.
std::vector<std::int16_t> SpeakerSamples(const std::vector<std::int16_t>& samples,
                                         std::uint32_t mask, std::uint32_t speaker);

}  // namespace testsupport
