#pragma once

// VADPCM: 9-byte frames of 16 samples in two vectors of 8, each sample predicted from the two
// samples before the vector and the vector's earlier codes through the stream's codebook. Pure
// functions over the bytes of one channel.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sx {

constexpr std::size_t kVadpcmFrameBytes = 9;  // scale and predictor, 8 bytes of nibbles
constexpr std::size_t kVadpcmFrameSamples = 16;
constexpr std::size_t kVadpcmVectorSamples = 8;
constexpr std::size_t kVadpcmMaxPredictors = 8;

// One channel's codebook, 11 fraction bits: book[p][0][k] multiplies the older of the two
// samples before a vector for its sample k, book[p][1][k] the newer; book[p][1] also weighs the
// vector's own earlier codes. Predictors the header does not give are all zero.
using VadpcmBook =
    std::array<std::array<std::array<std::int32_t, kVadpcmVectorSamples>, 2>, kVadpcmMaxPredictors>;

// Reads a codebook as its coefficient tag holds it, all big-endian: u32 order (taken as 2
// whatever it says, as the codebooks are laid out for order 2), u32 number of predictors (at
// most 8 are read), then 16 s16 per predictor; coefficients past the blob's end read as 0.
// False when the blob is too short for its two counts.
bool ReadVadpcmBook(std::span<const std::uint8_t> blob, VadpcmBook& book);

// The last two output samples of one channel (h1 the newest).
struct VadpcmHistory {
    std::int32_t h1 = 0;
    std::int32_t h2 = 0;
};

// Decodes `count` samples of one channel from consecutive frames at the start of `bytes` into
// out[0], out[stride], ... A count that stops inside a frame leaves the history at the last two
// samples output, where the next block's prediction starts. Returns false, with the history as
// far as it got, when the frames would run past the end of `bytes`.
bool DecodeVadpcmChannel(std::span<const std::uint8_t> bytes, std::size_t count,
                         const VadpcmBook& book, VadpcmHistory& history, std::int16_t* out,
                         std::size_t stride = 1);

}  // namespace sx
