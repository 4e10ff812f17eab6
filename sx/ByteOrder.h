#pragma once

// Loads of fixed-width integers from raw bytes in a stated byte order. Callers check the bounds
// before they call these; the functions themselves read exactly the bytes they name.

#include <cstddef>
#include <cstdint>

namespace sx {

inline std::uint16_t LoadU16Le(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint16_t LoadU16Be(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline std::uint32_t LoadU32Le(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint32_t LoadU32Be(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

inline std::uint64_t LoadU64Le(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(LoadU32Le(p)) |
           (static_cast<std::uint64_t>(LoadU32Le(p + 4)) << 32);
}

inline std::int16_t LoadS16Le(const std::uint8_t* p) {
    return static_cast<std::int16_t>(LoadU16Le(p));
}

inline std::int16_t LoadS16Be(const std::uint8_t* p) {
    return static_cast<std::int16_t>(LoadU16Be(p));
}

inline std::int16_t LoadS16(const std::uint8_t* p, bool bigEndian) {
    return bigEndian ? LoadS16Be(p) : LoadS16Le(p);
}

inline std::uint32_t LoadU32(const std::uint8_t* p, bool bigEndian) {
    return bigEndian ? LoadU32Be(p) : LoadU32Le(p);
}

inline void StoreU16Le(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void StoreU32Le(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Block ids compare as big-endian 32-bit values of their four ASCII characters.
constexpr std::uint32_t FourCc(const char (&id)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(id[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(id[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(id[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(id[3]));
}

}  // namespace sx
