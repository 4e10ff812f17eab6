/*
 * Writes MicroTalk-style test streams at two levels. LsbBitWriter packs fields least significant
 * bit first. WriteFrame, WriteRelpFrames and RelpArea use it to lay RELP frames, parameter headers
 * and PCM runs into one channel's area. MicroTalkHeaderBlock, MicroTalkDataBlock and
 * MicroTalkStreamBytes then wrap areas into tagged header, data and count blocks and append the
 * cut end block. Every block shares PutBlock's framing: a four-character id, then a little-endian
 * size that includes those eight bytes, then the payload.
 */
#include "tests/support/sx/MicroTalkTestEncoder.h"

namespace testsupport {
namespace {

void WriteRelpValue(LsbBitWriter& writer, int pulse) {
    // A zero pulse costs one bit and any other costs two, the second being its sign; only the sign
    // of a nonzero value is written.
    if (pulse == 0) {
        writer.Write(0, 1);
    } else {
        writer.Write(1, 1);
        writer.Write(pulse > 0 ? 1 : 0, 1);
    }
}

void WriteFrame(LsbBitWriter& writer, const RelpFrame& frame, bool reducedBandwidth) {
    writer.Write(frame.firstIndex, 6);
    for (std::size_t i = 0; i < frame.otherIndexFields.size(); ++i) {
        // Of the eleven fields, the first three take 6 bits and the last eight take 5; a value
        // wider than its field loses its high bits in Write.
        writer.Write(frame.otherIndexFields[i], i < 3 ? 6 : 5);
    }
    for (const RelpSubframe& sub : frame.subframes) {
        writer.Write(sub.lag, 8);
        writer.Write(sub.pitch, 4);
        writer.Write(sub.gainIndex, 6);
        std::size_t first = 0;
        std::size_t stride = 1;
        // Reduced bandwidth writes the alignment and the zero flag, then only every second pulse
        // starting at the alignment: 54 of the 108.
        if (reducedBandwidth) {
            writer.Write(sub.alignment, 1);
            writer.Write(sub.uncodedZero ? 1 : 0, 1);
            first = sub.alignment;
            stride = 2;
        }
        for (std::size_t j = first; j < sub.pulses.size(); j += stride) {
            WriteRelpValue(writer, sub.pulses[j]);
        }
    }
}

}  // namespace

void WriteParameterHeader(LsbBitWriter& writer, const MicroTalkHeaderFields& header) {
    // Fifteen bits in all, 1 + 4 + 4 + 6, in this order.
    writer.Write(header.reducedBandwidth ? 1 : 0, 1);
    writer.Write(header.thresholdField, 4);
    writer.Write(header.gainBase, 4);
    writer.Write(header.gainStep, 6);
}

void LsbBitWriter::Write(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
        // bitsUsed_ starts at 8, so the first bit ever written opens a new byte. Example: Write(5,
        // 3) on a fresh writer gives byte 0x05 with 3 bits used, and a following Write(1, 1) makes
        // it 0x0D.
        if (bitsUsed_ == 8) {
            bytes_.push_back(0);
            bitsUsed_ = 0;
        }
        bytes_.back() |= static_cast<std::uint8_t>(((value >> i) & 1) << bitsUsed_);
        ++bitsUsed_;
    }
}

void LsbBitWriter::AlignToByte(bool fill) {
    // Does nothing when already aligned, so an aligned writer gains no padding byte.
    while (bitsUsed_ != 8) {
        Write(fill ? 1 : 0, 1);
    }
}

void LsbBitWriter::WriteByte(std::uint8_t value) {
    // Aligning first makes the 8 bits land as one whole byte, keeping its value.
    AlignToByte();
    Write(value, 8);
}

void LsbBitWriter::WriteS16Be(std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    // High byte first, each written as a whole byte.
    WriteByte(static_cast<std::uint8_t>(bits >> 8));
    WriteByte(static_cast<std::uint8_t>(bits));
}

void WriteRelpFrames(LsbBitWriter& writer, const std::vector<RelpFrame>& frames,
                     const RelpStream& stream, bool withHeader) {
    bool first = true;
    for (const RelpFrame& frame : frames) {
        if (stream.pcmFrames) {
            // In the PCM revision each frame opens with a byte-aligned kind byte, and on the first
            // frame the parameter header follows that byte.
            writer.WriteByte(frame.pcm ? 0xEE : 0x00);
        }
        if (first && withHeader) {
            WriteParameterHeader(writer, stream.header);
        }
        first = false;
        WriteFrame(writer, frame, stream.header.reducedBandwidth);
        if (stream.pcmFrames) {
            // The PCM run and the next kind byte start on a byte boundary, so the frame's last
            // bits are zero-padded.
            writer.AlignToByte();
            if (frame.pcm) {
                writer.WriteS16Be(frame.pcm->offset);
                // An explicit count lets a test write a count that disagrees with the samples that
                // follow.
                writer.WriteS16Be(frame.pcm->count.value_or(
                    static_cast<std::int16_t>(frame.pcm->samples.size())));
                for (std::int16_t sample : frame.pcm->samples) {
                    writer.WriteS16Be(sample);
                }
            }
        }
    }
}

std::vector<std::uint8_t> RelpArea(const std::vector<RelpFrame>& frames, const RelpStream& stream,
                                   bool withHeader, std::uint8_t flag) {
    LsbBitWriter writer;
    writer.WriteByte(flag);
    WriteRelpFrames(writer, frames, stream, withHeader);
    return writer.Bytes();
}

RelpFrame EchoFrame(std::uint32_t lag, std::uint32_t pitch) {
    RelpFrame frame;
    for (RelpSubframe& sub : frame.subframes) {
        sub.lag = lag;
        sub.pitch = pitch;
    }
    return frame;
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// Platforms whose data blocks keep their count and offsets big-endian.
bool FieldsBigEndian(std::uint32_t platform) {
    // Any platform value not listed, including the default 0, keeps the fields little-endian.
    for (std::uint32_t bigEndian : {0x02, 0x03, 0x04, 0x06, 0x08, 0x09, 0x0E, 0x10}) {
        if (platform == bigEndian) {
            return true;
        }
    }
    return false;
}

void PutU32(Bytes& out, std::uint32_t value, bool bigEndian) {
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void PutText(Bytes& out, const char* text) {
    while (*text != 0) {
        out.push_back(static_cast<std::uint8_t>(*text++));
    }
}

// A tag with its value in four big-endian bytes.
void PutTag(Bytes& out, std::uint8_t tag, std::uint32_t value) {
    out.push_back(tag);
    out.push_back(4);
    PutU32(out, value, true);
}

// A block with its little-endian size field in front of `payload`.
void PutBlock(Bytes& out, const char* id, const Bytes& payload) {
    PutText(out, id);
    // The size counts the four-byte id and the size field itself, which assumes an id of exactly
    // four characters.
    PutU32(out, static_cast<std::uint32_t>(8 + payload.size()), false);
    out.insert(out.end(), payload.begin(), payload.end());
}

}  // namespace

const std::array<std::uint8_t, 5> kExtractedEnd{'S', 'C', 'E', 'l', 0x08};

std::vector<std::uint8_t> MicroTalkHeaderBlock(const MicroTalkStreamHeader& header) {
    Bytes tags;
    PutText(tags, "PT");
    tags.push_back(static_cast<std::uint8_t>(header.platform));
    tags.push_back(0);
    tags.push_back(0xFD);
    // channels and sampleRate are always written; the optional tags are written only when set, in
    // this order.
    const std::pair<std::uint8_t, std::optional<std::uint32_t>> fields[] = {
        {0x80, header.version},   {0x82, header.channels},   {0x83, header.codec1},
        {0xA0, header.codec2},    {0x84, header.sampleRate}, {0x85, header.total},
        {0x86, header.loopStart}, {0x87, header.loopEnd},
    };
    for (const auto& [tag, value] : fields) {
        if (value) {
            PutTag(tags, tag, *value);
        }
    }
    tags.push_back(0xFF);
    // Pads with zeros until the whole block, tags plus the 8 bytes of id and size, is a multiple
    // of 4. With the defaults, 5 prefix bytes, four 6-byte tags and the 0xFF make 30 bytes, and
    // two zeros bring the block to 40.
    while ((tags.size() + 8) % 4 != 0) {
        tags.push_back(0);
    }
    Bytes block;
    PutBlock(block, "SCHl", tags);
    return block;
}

std::vector<std::uint8_t> MicroTalkDataBlock(const MicroTalkStreamHeader& header,
                                             const MicroTalkBlock& block) {
    const bool bigEndian = FieldsBigEndian(header.platform);
    // An unset version counts as 0, which leaves out the offset table.
    const bool table = header.version.value_or(0) >= 1;
    Bytes payload;
    PutU32(payload, block.count, bigEndian);
    std::uint32_t offset = 0;
    for (const Bytes& area : block.areas) {
        if (table) {
            // Offsets count from the first area, after the table. Example: areas of 10 and 12
            // bytes give offsets 0 and 10.
            PutU32(payload, offset, bigEndian);
        }
        offset += static_cast<std::uint32_t>(area.size());
    }
    for (const Bytes& area : block.areas) {
        payload.insert(payload.end(), area.begin(), area.end());
    }
    Bytes bytes;
    PutBlock(bytes, "SCDl", payload);
    return bytes;
}

std::vector<std::uint8_t> MicroTalkStreamBytes(const MicroTalkStreamHeader& header,
                                               const std::vector<MicroTalkBlock>& blocks) {
    Bytes stream = MicroTalkHeaderBlock(header);
    Bytes count;
    // The count block is little-endian whatever the platform.
    PutU32(count, static_cast<std::uint32_t>(blocks.size()), false);
    PutBlock(stream, "SCCl", count);
    for (const MicroTalkBlock& block : blocks) {
        const Bytes data = MicroTalkDataBlock(header, block);
        stream.insert(stream.end(), data.begin(), data.end());
    }
    stream.insert(stream.end(), kExtractedEnd.begin(), kExtractedEnd.end());
    return stream;
}

}  // namespace testsupport
