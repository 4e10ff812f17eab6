#pragma once

// The decoding core's entry: what a stream is, read from the bytes of its head alone.
//
//   const sx::HeaderResult header = sx::ParseHeader(firstBytes);
//   if (header.problem.status != sx::Status::Ok) return sx::Describe(header.problem);
//   const sx::Problem decodable = sx::CheckDecodable(header.info);   // CodecTable.h
//   return sx::CodecName(header.info.codec) + ", " + std::to_string(header.info.channels) +
//          " channels at " + std::to_string(header.info.sampleRate) + " Hz";

// Parsing of a stream's header block ("SCHl", or a language track's "SH" and its code): the tag
// list of the PT and GSTR forms or the fixed-layout PATl form, then the defaults that fill in what
// the tags leave out. Works on bytes in memory only and never reads outside the span it is given.

#include <cstdint>
#include <optional>
#include <span>

#include "sx/Status.h"
#include "sx/StreamInfo.h"

namespace sx {

constexpr std::size_t kBlockHeaderBytes = 8;
// The largest block size accepted; real blocks stay far below it, and it bounds every buffer.
constexpr std::uint32_t kMaxBlockBytes = 0xFFFFF;

constexpr std::uint32_t kIdHeader = 0x5343486C;  // "SCHl"
constexpr std::uint32_t kIdData = 0x5343446C;    // "SCDl"
constexpr std::uint32_t kIdEnd = 0x5343456C;     // "SCEl"

// The ids of the blocks of one stream: its header, data and end blocks. Other blocks between them
// carry nothing of the stream and are passed over.
struct StreamIds {
    std::uint32_t header;
    std::uint32_t data;
    std::uint32_t end;
};

inline constexpr StreamIds kDefaultIds{kIdHeader, kIdData, kIdEnd};

// The ids of the stream whose header block has this id: the default ids for "SCHl"; for a movie's
// language track, "SH" and a language code of two upper-case letters ("SHFR"), "SD" and "SE"
// with the same code. Nothing for any other id.
std::optional<StreamIds> IdsOfHeader(std::uint32_t headerId);

// The size fields of a stream are big-endian when the header block's size reads larger
// little-endian than big-endian; the choice then holds for every block of the stream.
bool SizesAreBigEndian(const std::uint8_t* sizeField);

struct HeaderResult {
    Problem problem;  // Status::Ok when info is valid
    StreamInfo info;
};

// Parses a complete header block: `block` holds its id, its size field and its payload, and
// is exactly as long as the size field says.
HeaderResult ParseHeaderBlock(std::span<const std::uint8_t> block, bool sizesBigEndian);

// Parses the header block at the start of `bytes` (which may hold more of the stream after it):
// checks the id (see IdsOfHeader) and the size, then parses as above.
HeaderResult ParseHeader(std::span<const std::uint8_t> bytes);

}  // namespace sx
