#pragma once

// The converter's one window onto libmpg123: a decoder of MPEG audio frames fed in pieces,
// giving interleaved 32-bit float samples. It owns the library handle and hides the library's
// types; no other file includes the library's header.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace sx {

class MpegDecoder {
  public:
    enum class Result {
        // Everything the fed bytes hold was decoded; more input is needed to go on.
        NeedMore,
        // The library stopped with an error; the decoder is of no further use until Reset().
        Failed,
        // The frames changed their channel count; the samples before the change were appended.
        ChannelsChanged,
    };

    // Creates the handle and opens a feed. Failed() tells whether that worked.
    MpegDecoder();
    ~MpegDecoder();
    MpegDecoder(MpegDecoder&&) noexcept;
    MpegDecoder& operator=(MpegDecoder&&) noexcept;
    MpegDecoder(const MpegDecoder&) = delete;
    MpegDecoder& operator=(const MpegDecoder&) = delete;

    // True when the handle could not be made or the library reported an error since.
    bool Failed() const { return !Usable(); }

    // Hands bytes of the MPEG stream to the library, which copies them. False on failure.
    bool Feed(std::span<const std::uint8_t> bytes);

    // Receives one decoded frame's samples, channels interleaved, and its channel count. The
    // samples lie in the library's buffer and are valid during the call only.
    using FrameSink = std::function<void(std::span<const float> samples, int channels)>;

    // Decodes every frame the fed bytes complete and hands each one's samples to `frame`, where
    // the library put them: no copy on the way.
    Result Read(const FrameSink& frame);
    // The same, appending the samples to `out`.
    Result Read(std::vector<float>& out);

    // The channel count of the samples Read() appended; 0 before the first frame decoded.
    int Channels() const { return channels_; }
    // Frames decoded since the start or the last Reset().
    std::uint64_t FramesDecoded() const { return framesDecoded_; }

    // The name of the library's synthesis code in use: the one it chose for this processor.
    const char* DecoderName() const;

    // Forgets all input and decoder state, as a fresh decoder would be.
    bool Reset();

    // Releases the library handle; the destructor does the same.
    void Close();

  private:
    struct Handle;
    bool OpenFeed();
    bool Usable() const;

    std::unique_ptr<Handle> handle_;
    bool failed_ = false;
    int channels_ = 0;
    std::uint64_t framesDecoded_ = 0;
};

}  // namespace sx
