/*
 * Decodes MPEG layer 2 and layer 3 streams and turns each MpegOutcome into the codec table's
 * Problem. Both factories build the same decoder and differ only in the layer they pass. One
 * MpegStreamDecoder serves the whole stream, so its state carries on from block to block.
 */
#include "sx/codecs/MpegCodec.h"

#include "sx/codecs/CodecFactories.h"

namespace sx {
namespace {

// One library decoder for the whole stream, fed the frames of each block's one area.
class PlainMpegDecoder final : public CodecDecoder {
  public:
    PlainMpegDecoder(int layer, int channels) : stream_(layer, channels) {}
    bool Ready() const { return stream_.Ready(); }

    Problem DecodeBlock(const DataBlock& block, std::vector<std::int16_t>& out) override {
        return MpegProblem(stream_.DecodeArea(block.areas[0], out));
    }

  private:
    MpegStreamDecoder stream_;
};

std::unique_ptr<CodecDecoder> MakePlain(const StreamInfo& info, int layer, Problem& refusal) {
    auto decoder = std::make_unique<PlainMpegDecoder>(layer, static_cast<int>(info.channels));
    // A stream that is not ready right after construction gives the caller nullptr and a
    // LibraryUnavailable refusal, so no block ever reaches it.
    if (!decoder->Ready()) {
        refusal = MpegProblem(MpegOutcome::LibraryUnavailable);
        return nullptr;
    }
    return decoder;
}

}  // namespace

Problem MpegProblem(MpegOutcome outcome) {
    switch (outcome) {
        case MpegOutcome::Ok:
            return Problem{};
        case MpegOutcome::LibraryUnavailable:
            return Problem{Status::MpegLibraryUnavailable};
        case MpegOutcome::NoFrames:
            return Problem{Status::MpegNoFrames};
        case MpegOutcome::ChannelMismatch:
            return Problem{Status::MpegChannelMismatch};
        case MpegOutcome::DecoderFailed:
            return Problem{Status::MpegDecoderFailed};
        case MpegOutcome::CorruptFrame:
            // A corrupt frame maps to the layer-3 status whatever the layer.
            return Problem{Status::L3FrameCorrupt};
    }
    // Any outcome outside the listed cases counts as a decoder failure.
    return Problem{Status::MpegDecoderFailed};
}

std::unique_ptr<CodecDecoder> MakeMpegLayer2Decoder(const StreamInfo& info, Problem& refusal) {
    return MakePlain(info, 2, refusal);
}

std::unique_ptr<CodecDecoder> MakeMpegLayer3Decoder(const StreamInfo& info, Problem& refusal) {
    return MakePlain(info, 3, refusal);
}

}  // namespace sx
