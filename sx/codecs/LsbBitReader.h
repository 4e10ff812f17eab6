#pragma once

// Reads a bit stream whose bits are taken from each byte least-significant bit first, bytes in
// increasing address, as the MicroTalk-style speech codec stores its frames.

#include <cstddef>
#include <cstdint>
#include <span>

namespace sx {

class LsbBitReader {
  public:
    explicit LsbBitReader(std::span<const std::uint8_t> bytes)
        : bytes_(bytes), endBit_(bytes.size() * 8) {}

    // A field of `count` bits (0 to 32), assembled little-endian: the first bit read is bit 0.
    // Bits past the end read as zero and mark the reader as overrun; reading on stays inside
    // the bytes, so a caller may check Overran() once after a whole frame.
    std::uint32_t Read(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            value |= static_cast<std::uint32_t>(ReadBit()) << i;
        }
        return value;
    }

    bool ReadBit() {
        if (bit_ >= endBit_) {
            overran_ = true;
            return false;
        }
        const bool bit = ((bytes_[bit_ >> 3] >> (bit_ & 7)) & 1) != 0;
        ++bit_;
        return bit;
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
