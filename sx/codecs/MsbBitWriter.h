#pragma once

// Appends bit fields most significant bit first to a byte vector, the order of MPEG frame
// headers and side information.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sx/codecs/MsbBitReader.h"

namespace sx {

class MsbBitWriter {
  public:
    explicit MsbBitWriter(std::vector<std::uint8_t>& out) : out_(out), start_(out.size() * 8) {}

    // Appends the low `count` bits (at most 32) of `value`.
    void Write(std::uint32_t value, int count) {
        // What fits into the current byte at a time.
        while (count > 0) {
            const std::size_t at = start_ + bits_;
            if (at % 8 == 0) {
                out_.push_back(0);
            }
            const int free = 8 - static_cast<int>(at % 8);
            const int take = count < free ? count : free;
            const unsigned chunk = (value >> (count - take)) & ((1u << take) - 1);
            out_[at / 8] |= static_cast<std::uint8_t>(chunk << (free - take));
            bits_ += static_cast<std::size_t>(take);
            count -= take;
        }
    }

    // Copies `count` bits from the reader's position; the reader must hold them.
    void Copy(MsbBitReader& reader, std::size_t count) {
        // The copy of main data is the re-packer's hot loop: bit by bit only up to this writer's
        // next byte boundary, then whole bytes at once, then the bits left.
        const std::size_t toBoundary = std::min<std::size_t>(count, (8 - (start_ + bits_) % 8) % 8);
        Write(reader.Read(static_cast<int>(toBoundary)), static_cast<int>(toBoundary));
        count -= toBoundary;
        // At a byte boundary every byte begun is written: the whole bytes go at the end.
        const std::size_t bytes = count / 8;
        const std::size_t at = out_.size();
        out_.resize(at + bytes);
        reader.ReadBytes(out_.data() + at, bytes);
        bits_ += 8 * bytes;
        count -= 8 * bytes;
        Write(reader.Read(static_cast<int>(count)), static_cast<int>(count));
    }

  private:
    std::vector<std::uint8_t>& out_;
    std::size_t start_;
    std::size_t bits_ = 0;
};

}  // namespace sx
