#pragma once

// Reads a bit stream whose bits are taken from each byte least-significant bit first, bytes in
// increasing address, as the MicroTalk-style speech codec stores its frames.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "sx/ByteOrder.h"

namespace sx {

class LsbBitReader {
  public:
    explicit LsbBitReader(std::span<const std::uint8_t> bytes)
        : bytes_(bytes), endBit_(bytes.size() * 8) {}

    // A field of `count` bits (0 to 32), assembled little-endian: the first bit read is bit 0.
    // Bits past the end read as zero and mark the reader as overrun; reading on stays inside
    // the bytes, so a caller may check Overran() once after a whole frame.
    std::uint32_t Read(int count) {
        const auto value = static_cast<std::uint32_t>(Peek(count));
        Skip(static_cast<std::size_t>(count));
        return value;
    }

    bool ReadBit() { return Read(1) != 0; }

    // The next `count` bits (0 to 32) as Read gives them, without moving on.
    std::uint64_t Peek(int count) const {
        // The eight bytes from the current one hold any field of up to 32 bits (57 in fact);
        // where fewer are left, the missing ones read as zero.
        const std::size_t byte = bit_ >> 3;
        const std::size_t available = std::min<std::size_t>(bytes_.size() - byte, 8);
        std::uint64_t window = 0;
        if (available == 8) {
            window = LoadU64Le(&bytes_[byte]);
        } else {
            for (std::size_t i = 0; i < available; ++i) {
                window |= std::uint64_t{bytes_[byte + i]} << (8 * i);
            }
        }
        return (window >> (bit_ & 7)) & ((std::uint64_t{1} << count) - 1);
    }

    // Moves on by `count` bits. Past the end it stops at the end and marks the reader as
    // overrun, as reading those bits would.
    void Skip(std::size_t count) {
        if (count > endBit_ - bit_) {
            overran_ = true;
            bit_ = endBit_;
            return;
        }
        bit_ += count;
    }

    // Drops the unread bits of a partly read byte, so that the next read starts a byte.
    void AlignToByte() { bit_ = (bit_ + 7) & ~std::size_t{7}; }

    // True once a read asked for a bit past the end of the bytes.
    bool Overran() const { return overran_; }

    std::size_t BitPosition() const { return bit_; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t endBit_;
    std::size_t bit_ = 0;
    bool overran_ = false;
};

}  // namespace sx
