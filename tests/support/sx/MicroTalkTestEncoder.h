#pragma once

// A test-only writer of MicroTalk-style bit streams: RELP frames with all reflection
// coefficients zero, so that the decoder's output is its excitation and can be worked out by
// hand (a +-2 pulse times the fixed gain, plus the pitch gain times the sample `108 + lag`
// before it).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace testsupport {

// Writes bits least-significant bit first into each byte, fields little-endian.
class LsbBitWriter {
  public:
    void Write(std::uint32_t value, int count);
    // Leaves the rest of a partly written byte as `fill` bits (0 or 1).
    void AlignToByte(bool fill = false);
    void WriteByte(std::uint8_t value);
    void WriteS16Be(std::int16_t value);
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
    int bitsUsed_ = 8;  // of the last byte
};

// The parameter header's fields.
struct MicroTalkHeaderFields {
    bool reducedBandwidth = false;
    std::uint32_t thresholdField = 8;  // threshold = 32 - this
    std::uint32_t gainBase = 7;
    std::uint32_t gainStep = 28;
};

void WriteParameterHeader(LsbBitWriter& writer, const MicroTalkHeaderFields& header);

struct RelpSubframe {
    std::uint32_t lag = 0;
    std::uint32_t pitch = 0;  // pitch gain = pitch / 15
    std::uint32_t gainIndex = 0;
    // Reduced bandwidth: the coded half (0 or 1) and whether the other half is zero (else it
    // is interpolated).
    std::uint32_t alignment = 0;
    bool uncodedZero = true;
    // Each -1, 0 or +1, for an excitation of -2, 0 or +2; in reduced bandwidth only the coded
    // half is written.
    std::array<int, 108> pulses{};
};

struct PcmRun {
    std::int16_t offset = 0;
    std::vector<std::int16_t> samples;
    std::optional<std::int16_t> count;  // a count field other than the number of samples
};

struct RelpFrame {
    // The first reflection index: 32 gives a zero coefficient like all the others. Another value
    // makes a first-order filter (and below the threshold, a multipulse frame).
    std::uint32_t firstIndex = 32;
    // The fields of the other eleven reflection indexes: 6 bits for the next three, 5 bits for
    // the last eight (whose index is 16 + the field). The defaults give zero coefficients; others
    // make a filter of higher order, whose output is no longer worked out by hand (benchmarks).
    std::array<std::uint32_t, 11> otherIndexFields{32, 32, 32, 16, 16, 16, 16, 16, 16, 16, 16};
    std::array<RelpSubframe, 4> subframes{};
    std::optional<PcmRun> pcm;  // PCM revision only: the frame's kind byte becomes 0xEE
};

// What holds for a whole bit stream: its parameter header and whether it is the PCM revision.
struct RelpStream {
    MicroTalkHeaderFields header;
    bool pcmFrames = false;
};

// Writes the frames (each with its kind byte and optional PCM run in the PCM revision), with the
// parameter header before the first when `withHeader` is set.
void WriteRelpFrames(LsbBitWriter& writer, const std::vector<RelpFrame>& frames,
                     const RelpStream& stream, bool withHeader);

// One channel area of a data block: the flag byte, then the frames' bits.
std::vector<std::uint8_t> RelpArea(const std::vector<RelpFrame>& frames, const RelpStream& stream,
                                   bool withHeader, std::uint8_t flag = 0);

// A frame of silence whose every sub-frame repeats the excitation `lag` + 108 samples back at
// the pitch gain `pitch` / 15.
RelpFrame EchoFrame(std::uint32_t lag, std::uint32_t pitch);

// ---- Whole streams ----------------------------------------------------------------------------

// The header of a stream of this codec: the tags that differ between the tests' streams.
struct MicroTalkStreamHeader {
    std::uint32_t platform = 0x00;
    std::optional<std::uint32_t> version = 1;
    std::optional<std::uint32_t> codec2 = 0x04;  // 0x04 10:1, 0x16 5:1
    std::optional<std::uint32_t> codec1;         // 0x09 names 10:1 in older headers
    std::uint32_t channels = 1;
    std::uint32_t sampleRate = 22050;
    std::optional<std::uint32_t> total;
    std::optional<std::uint32_t> loopStart;
    std::optional<std::uint32_t> loopEnd;
};

// A data block: its sample count and each channel's area (flag byte first).
struct MicroTalkBlock {
    std::uint32_t count = 0;
    std::vector<std::vector<std::uint8_t>> areas;
};

// The parts of a stream, for writing a long one block by block.
std::vector<std::uint8_t> MicroTalkHeaderBlock(const MicroTalkStreamHeader& header);
std::vector<std::uint8_t> MicroTalkDataBlock(const MicroTalkStreamHeader& header,
                                             const MicroTalkBlock& block);
// The end of a stream as the player extracts it: the end block cut after its size's first byte.
extern const std::array<std::uint8_t, 5> kExtractedEnd;

// The stream's bytes as the player extracts them: the header block, a count block, the data
// blocks (with a channel-offset table from version 1 on) and the end block cut after its 0x08.
std::vector<std::uint8_t> MicroTalkStreamBytes(const MicroTalkStreamHeader& header,
                                               const std::vector<MicroTalkBlock>& blocks);

}  // namespace testsupport
