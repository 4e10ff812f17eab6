#pragma once

// The end of the converter's output chain: a writer that turns 16-bit sample frames into the
// bytes of one audio file format (WAV here in sx/WavWriter.h, FLAC in sx/codecs/FlacWriter.h)
// and hands them to a ByteSink.
//
//     WavWriter writer(sink, WavFormat{rate, channels});
//     writer.Begin();                      // the header, with sizes still to be filled in
//     writer.Write(samples, frames);       // as often as samples come
//     writer.Finish();                     // the sizes, checksums and what else waited for the end

#include <cstddef>
#include <cstdint>

#include "sx/Status.h"

namespace sx {

// libFLAC's compression levels, from the fastest to the smallest files, and the one the FLAC
// writer uses unless told otherwise.
inline constexpr unsigned kDefaultFlacLevel = 5;
inline constexpr unsigned kMostFlacLevel = 8;

// A loop of a stream: the frames [start, end) play over and over. start < end.
struct LoopPoints {
    std::uint64_t start = 0;
    std::uint64_t end = 0;  // exclusive
    bool operator==(const LoopPoints&) const = default;
};

class AudioWriter {
  public:
    virtual ~AudioWriter() = default;

    // Writes what comes before the samples.
    virtual bool Begin() = 0;
    // Appends `frames` frames of interleaved samples in the stream's channel order.
    virtual bool Write(const std::int16_t* samples, std::size_t frames) = 0;
    // Completes the file.
    virtual bool Finish() = 0;

    virtual std::uint64_t FramesWritten() const = 0;
    // The most frames the format's size fields allow.
    virtual std::uint64_t MaxFrames() const = 0;
    // Why Begin, Write or Finish returned false: Status::WriteError when the sink refused the
    // bytes, or a problem of the format's own.
    virtual Problem Failure() const { return Problem{Status::WriteError}; }
};

}  // namespace sx
