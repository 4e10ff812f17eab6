#pragma once

// Writing the decoded samples as a FLAC file through libFLAC (the only file that includes its
// headers): 16-bit samples at the stream's rate, 1 to 6 channels in FLAC's channel order for
// their count, the STREAMINFO MD5 signature of the samples, and Vorbis comments for what FLAC's
// own fields do not say: the loop (LOOPSTART and LOOPLENGTH, in samples, as game engines and
// music players read them) and the speaker layout where it is not FLAC's default for the
// channel count (WAVEFORMATEXTENSIBLE_CHANNEL_MASK).
//
// libFLAC writes the header first and fills in the sizes and the MD5 signature at the end: this
// writer keeps the header's bytes, lets the encoder patch them, and rewrites them at the start
// of the sink once the last frame is out, as the WAV writer does with its sizes.

#include <cstdint>
#include <memory>
#include <optional>

#include "sx/AudioWriter.h"
#include "sx/WavWriter.h"

namespace sx {

struct FlacFormat {
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;          // 1 to 6
    unsigned level = kDefaultFlacLevel;  // libFLAC's compression level, 0 to 8
    // The loop for the LOOPSTART and LOOPLENGTH comments; none without one.
    std::optional<LoopPoints> loop;
    // The frames the file will hold, when known ahead.
    std::optional<std::uint64_t> expectedFrames;
};

// The speakers that a FLAC file of this many channels stands for when it carries no channel
// mask comment, as a WAVEFORMATEXTENSIBLE mask; 0 beyond six channels.
std::uint32_t FlacDefaultChannelMask(std::uint32_t channels);

class FlacWriter final : public AudioWriter {
  public:
    FlacWriter(ByteSink& sink, const FlacFormat& format);
    ~FlacWriter() override;
    FlacWriter(const FlacWriter&) = delete;
    FlacWriter& operator=(const FlacWriter&) = delete;

    // Sets the encoder up; it writes the header.
    bool Begin() override;
    bool Write(const std::int16_t* samples, std::size_t frames) override;
    // Encodes what the encoder still holds, and rewrites the header with the sizes and the MD5
    // signature. A loop that ends past the frames written (a stream cut short) is not kept: its
    // comments give way to padding.
    bool Finish() override;

    std::uint64_t FramesWritten() const override { return frames_; }
    // The most frames STREAMINFO's 36-bit total holds.
    std::uint64_t MaxFrames() const override;
    Problem Failure() const override;
    // The loop that the file names, when it fits the frames written: none after a cut short
    // of its end.
    std::optional<LoopPoints> LoopKept() const;

  private:
    struct Encoder;

    bool Fail(Problem problem);

    FlacFormat format_;
    std::unique_ptr<Encoder> encoder_;
    std::uint64_t frames_ = 0;
    Problem failure_{Status::Ok};
};

}  // namespace sx
