#pragma once

// Reads bit fields most significant bit first (bit 7 of each byte first), as MPEG audio headers
// and the L3-custom granule frames store them. Never reads outside its bytes: a read that would
// run past the end yields 0 and marks the reader as overrun.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sx {

class MsbBitReader {
  public:
    explicit MsbBitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // The next `count` bits (at most 32) as an unsigned number.
    std::uint32_t Read(int count) {
        if (count < 0 || count > 32 || !Has(static_cast<std::size_t>(count))) {
            overrun_ = true;
            position_ = BitSize();
            return 0;
        }
        std::uint64_t value = 0;
        // A byte's worth (or what is left of the current byte) at a time.
        while (count > 0) {
            const int free = 8 - static_cast<int>(position_ & 7);
            const int take = count < free ? count : free;
            const unsigned byte = bytes_[position_ >> 3];
            value = (value << take) | ((byte >> (free - take)) & ((1u << take) - 1));
            position_ += static_cast<std::size_t>(take);
            count -= take;
        }
        return static_cast<std::uint32_t>(value);
    }

    // Reads 8 × `count` bits as `count` bytes into `to`, from any bit position; a read past the
    // end gives zero bytes and marks the reader as overrun, as Read does.
    void ReadBytes(std::uint8_t* to, std::size_t count) {
        if (!Has(8 * count)) {
            overrun_ = true;
            position_ = BitSize();
            std::fill_n(to, count, std::uint8_t{0});
            return;
        }
        const std::uint8_t* from = bytes_.data() + (position_ >> 3);
        const unsigned shift = position_ & 7;
        if (shift == 0) {
            std::copy_n(from, count, to);
        } else {
            // Each byte takes the rest of one source byte and the start of the next, which
            // exists: the bits read reach into it.
            for (std::size_t i = 0; i < count; ++i) {
                to[i] =
                    static_cast<std::uint8_t>((from[i] << shift) | (from[i + 1] >> (8 - shift)));
            }
        }
        position_ += 8 * count;
    }

    // Passes over `count` bits.
    void Skip(std::size_t count) {
        if (!Has(count)) {
            overrun_ = true;
            position_ = BitSize();
            return;
        }
        position_ += count;
    }

    // Moves to a bit position inside the bytes (or to their end).
    void Seek(std::size_t bitPosition) {
        if (bitPosition > BitSize()) {
            overrun_ = true;
            bitPosition = BitSize();
        }
        position_ = bitPosition;
    }

    // True when `count` more bits can be read.
    bool Has(std::size_t count) const { return count <= BitSize() - position_; }

    std::size_t BitPosition() const { return position_; }
    std::size_t BitSize() const { return bytes_.size() * 8; }
    bool Overrun() const { return overrun_; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool overrun_ = false;
};

}  // namespace sx
