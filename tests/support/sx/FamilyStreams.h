#pragma once

// One stream of each codec family the converter decodes, built by the tests' encoders, with
// the channels, block lengths and loop tags a test asks for: for the tests and benchmarks of
// what the converter writes (FLAC, loops), which must hold for every family alike.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

enum class Family {
    Pcm,        // 16-bit little-endian planar PCM, offset table; 1 to 6 channels
    Adpcm,      // the 4-bit block ADPCM, R2 (28-sample frames); 1 to 6 channels
    Ima,        // DVI/IMA ADPCM; 1 or 2 channels
    PsAdpcm,    // a console ADPCM: PS-ADPCM with an offset table (28-sample frames); 1 to 6
    Mpeg,       // MPEG Layer II from libtwolame (1152-sample frames, 481 dropped); 1 or 2
    MicroTalk,  // the speech codec, 10:1, version 1 (432-sample frames); 1 to 6 channels
};

std::string FamilyName(Family family);

inline void PrintTo(Family family, std::ostream* os) {
    *os << FamilyName(family);
}

struct FamilyRecipe {
    Family family = Family::Pcm;
    int channels = 2;
    std::uint32_t sampleRate = 22050;
    // The samples of each data block. MPEG blocks hold whole frames: the counts are taken as
    // frames per block (the first block's count less the 481 samples of delay); MicroTalk
    // blocks hold whole frames too, and only the last may stop inside one.
    std::vector<std::uint32_t> blockCounts{1000, 1000};
    std::optional<std::uint32_t> loopStart;
    std::optional<std::uint32_t> loopEnd;
    bool writeTotal = true;  // the header's total-samples tag
    // A loop block ("SCLl") before each data block that starts at one of these samples.
    std::vector<std::uint32_t> loopBlocksAt;
    std::uint32_t seed = 1;
};

// The stream's bytes as the player extracts them.
std::vector<std::uint8_t> BuildFamilyStream(const FamilyRecipe& recipe);

}  // namespace testsupport
