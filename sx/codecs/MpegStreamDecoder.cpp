#include "sx/codecs/MpegStreamDecoder.h"

#include <algorithm>

#include "sx/codecs/FloatToPcm16.h"
#include "sx/codecs/MpegFrameWalker.h"

namespace sx {

bool ReadFloats(MpegDecoder& decoder, int channels, std::vector<float>& floats) {
    floats.clear();
    const MpegDecoder::Result result = decoder.Read(floats);
    return result == MpegDecoder::Result::NeedMore &&
           (decoder.Channels() == 0 || decoder.Channels() == channels);
}

void AppendAfterDelay(std::span<const float> floats, int channels, std::uint64_t& delayLeft,
                      std::vector<std::int16_t>& out) {
    const std::size_t frames = floats.size() / std::size_t(channels);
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
    if (!decoder_.Feed(area.first(run.bytes)) || !ReadFloats(decoder_, channels_, floats_)) {
        return MpegOutcome::DecoderFailed;
    }
    AppendAfterDelay(floats_, channels_, delayLeft_, out);
    return MpegOutcome::Ok;
}

}  // namespace sx
