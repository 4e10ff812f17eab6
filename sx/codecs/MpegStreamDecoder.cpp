/*
 * Turns one block's frames into 16-bit samples. WalkMpegFrames bounds the whole frames at the
 * area's start, and only those bytes go to the stream's single MpegDecoder. ReadFrames then passes
 * each decoded frame through AppendAfterDelay, which uses up the start delay before converting.
 * The delay counter and the decoder state carry over from block to block.
 */
#include "sx/codecs/MpegStreamDecoder.h"

#include <algorithm>

#include "sx/codecs/FloatToPcm16.h"
#include "sx/codecs/MpegFrameWalker.h"

namespace sx {

bool ReadFrames(MpegDecoder& decoder, int channels,
                const std::function<void(std::span<const float>)>& frame) {
    const MpegDecoder::Result result =
        decoder.Read([&](std::span<const float> samples, int frameChannels) {
            // Frames of another channel count are dropped here, and the check on the result below
            // turns that into failure.
            if (frameChannels == channels) {
                frame(samples);
            }
        });
    // NeedMore is the only clean stop; ChannelsChanged or Failed makes the result false.
    return result == MpegDecoder::Result::NeedMore &&
           (decoder.Channels() == 0 || decoder.Channels() == channels);
}

void AppendAfterDelay(std::span<const float> floats, int channels, std::uint64_t& delayLeft,
                      std::vector<std::int16_t>& out) {
    const std::size_t frames = floats.size() / std::size_t(channels);
    // Example: a stereo frame of 1152 samples with delayLeft 481 skips 481, leaves delayLeft at 0
    // and appends the remaining 671 samples per channel as 1342 values.
    const std::size_t skip = std::size_t(std::min<std::uint64_t>(delayLeft, frames));
    delayLeft -= skip;
    AppendPcm16(floats.subspan(skip * std::size_t(channels)), out);
}

MpegStreamDecoder::MpegStreamDecoder(int layer, int channels)
    : layer_(layer),
      channels_(channels),
      delayLeft_(layer == 2 ? kLayer2DelaySamples : kLayer3DelaySamples) {}

MpegOutcome MpegStreamDecoder::DecodeArea(std::span<const std::uint8_t> area,
                                          std::vector<std::int16_t>& out) {
    if (decoder_.Failed()) {
        return MpegOutcome::DecoderFailed;
    }
    const MpegFrameRun run = WalkMpegFrames(area, layer_, channels_);
    if (run.channelMismatch) {
        return MpegOutcome::ChannelMismatch;
    }
    if (run.frames == 0) {
        return MpegOutcome::NoFrames;
    }
    // Each frame is converted as it comes out of the library; a failure takes back what the
    // area gave.
    const std::size_t before = out.size();
    const std::uint64_t delayBefore = delayLeft_;
    const auto append = [&](std::span<const float> samples) {
        AppendAfterDelay(samples, channels_, delayLeft_, out);
    };
    if (!decoder_.Feed(area.first(run.bytes)) || !ReadFrames(decoder_, channels_, append)) {
        out.resize(before);
        delayLeft_ = delayBefore;
        return MpegOutcome::DecoderFailed;
    }
    return MpegOutcome::Ok;
}

}  // namespace sx
