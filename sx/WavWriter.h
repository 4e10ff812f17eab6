#pragma once

// Writing the decoded samples as a 16-bit PCM WAV file: a plain header for one or two channels,
// WAVE_FORMAT_EXTENSIBLE with a channel mask for more, and on request a sampler chunk ("smpl")
// that names the stream's loop. The sizes in the header are written as placeholders first and
// filled in when the last sample is in.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sx/AudioWriter.h"

namespace sx {

// Where the WAV bytes go: appended in order, with the header rewritten at the end.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
    // Overwrites the first bytes of what was written.
    virtual bool RewriteStart(std::span<const std::uint8_t> bytes) = 0;
};

class VectorSink : public ByteSink {
  public:
    bool Write(std::span<const std::uint8_t> bytes) override;
    bool RewriteStart(std::span<const std::uint8_t> bytes) override;
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

struct WavFormat {
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;  // 1 to 6
    // The loop for a sampler chunk between "fmt " and "data"; none without one. Its end must
    // fit 32 bits.
    std::optional<LoopPoints> loop = std::nullopt;
};

// The WAV speaker mask for each channel count (index = channels); 0 where the plain header is used.
constexpr std::array<std::uint32_t, 7> kWavChannelMasks{0, 0, 0, 0x07, 0x33, 0x37, 0x3F};

// For each channel count, the stream channel that goes to each WAV position. Streams order four
// channels front-left, rear-left, front-right, rear-right and six channels front-left, centre,
// front-right, rear-left, rear-right, LFE; WAV wants FL FR FC LFE BL BR order.
constexpr std::array<std::array<std::uint8_t, 6>, 7> kWavChannelOrder{{
    {0, 1, 2, 3, 4, 5},
    {0, 1, 2, 3, 4, 5},
    {0, 1, 2, 3, 4, 5},
    {0, 1, 2, 3, 4, 5},
    {0, 2, 1, 3, 4, 5},
    {0, 1, 2, 3, 4, 5},
    {0, 2, 1, 5, 3, 4},
}};

std::size_t WavHeaderBytes(const WavFormat& format);
// The header with these sizes. `loopKept` false turns the sampler chunk into a "JUNK" chunk of
// the same size, which every reader skips.
std::vector<std::uint8_t> WavHeader(const WavFormat& format, std::uint32_t dataBytes,
                                    bool loopKept = true);

class WavWriter final : public AudioWriter {
  public:
    WavWriter(ByteSink& sink, const WavFormat& format);

    // Writes the header with placeholder sizes.
    bool Begin() override;
    // Appends `frames` frames of interleaved samples in the stream's channel order.
    bool Write(const std::int16_t* samples, std::size_t frames) override;
    // Fills in the sizes. A loop that ends past the frames written (a stream cut short) is not
    // kept: its sampler chunk becomes filler.
    bool Finish() override;

    std::uint64_t FramesWritten() const override { return frames_; }
    // The most frames the 32-bit sizes of a WAV file allow.
    std::uint64_t MaxFrames() const override;
    // The loop that the file names, when it fits the frames written: none after a cut short
    // of its end.
    std::optional<LoopPoints> LoopKept() const;

  private:
    ByteSink& sink_;
    WavFormat format_;
    std::uint64_t frames_ = 0;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace sx
