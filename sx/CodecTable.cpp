/*
 * Checks the codec table while compiling, and answers lookups by codec id and whether a stream can
 * be decoded. CheckDecodable tests channel count, codec row, support, block layout, the codec's
 * channel limit and sample rate, in that order, and returns the first refusal.
 */
#include "sx/CodecTable.h"

namespace sx {
namespace {

constexpr bool RowsFollowIds() {
    for (std::size_t i = 0; i < kCodecTable.size(); ++i) {
        const CodecRow& row = kCodecTable[i];
        // FindCodec indexes the table by id, so a row out of place would hand out the wrong codec;
        // the build fails instead.
        if (row.id != i) {
            return false;
        }
        if (row.IsDecoded() && (row.maxChannels < 1 || row.maxChannels > kMaxChannels)) {
            return false;
        }
    }
    return true;
}
static_assert(RowsFollowIds(), "kCodecTable holds one row per id, in order");

}  // namespace

const CodecRow* FindCodec(std::uint32_t id) {
    return id < kCodecTable.size() ? &kCodecTable[id] : nullptr;
}

std::string CodecName(std::uint32_t id) {
    const CodecRow* row = FindCodec(id);
    return row != nullptr ? row->name : "unknown";
}

Problem CheckDecodable(const StreamInfo& info) {
    if (info.channels == 0 || info.channels > kMaxChannels) {
        return Problem{Status::BadChannelCount, info.channels};
    }
    const CodecRow* row = FindCodec(info.codec);
    if (row == nullptr || row->support == CodecSupport::Unassigned) {
        return Problem{Status::UnknownCodec, info.codec};
    }
    if (!row->IsDecoded()) {
        return Problem{Status::UnsupportedCodec, info.codec, -1, info.codec};
    }
    Problem layout = CheckLayout(info, row->layout);
    if (layout.status == Status::Ok && info.channels > row->maxChannels) {
        layout = Problem{Status::UnsupportedChannels, info.channels};
    }
    if (layout.status != Status::Ok) {
        layout.codec = info.codec;
        return layout;
    }
    // The WAV header holds the byte rate in 32 bits.
    const std::uint64_t byteRate = std::uint64_t{info.sampleRate} * info.channels * 2;
    // Example: 48000 Hz times 6 channels times 2 bytes is 576000, well inside 32 bits; a zero rate
    // is refused as well.
    if (info.sampleRate == 0 || byteRate > 0xFFFFFFFF) {
        return Problem{Status::BadSampleRate, info.sampleRate};
    }
    return Problem{};
}

}  // namespace sx
