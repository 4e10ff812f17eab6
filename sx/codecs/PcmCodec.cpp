/*
 * Decodes uncompressed 8- and 16-bit samples one channel at a time. The codec id picks the sample
 * size, the byte order and the step between a channel's samples, and PcmChannelDecoder keeps these
 * as a PcmLayout. DecodePcmChannel reads the requested count into a strided output with a loop
 * chosen per format. MakePcmDecoder builds one such decoder per channel through MakePerChannel.
 */
#include "sx/codecs/PcmCodec.h"

#include <bit>
#include <cstring>

#include "sx/ByteOrder.h"
#include "sx/codecs/CodecFactories.h"

namespace sx {
namespace {

bool IsInterleaved(std::uint32_t codec) {
    return codec == kCodecPcm16LeInterleaved || codec == kCodecPcm16BeInterleaved ||
           codec == kCodecPcm8Interleaved;
}

std::size_t SampleBytes(std::uint32_t codec) {
    return (codec == kCodecPcm8Interleaved || codec == kCodecPcm8Planar) ? 1 : 2;
}

// Interleaved 16-bit samples follow the platform's field order whichever of the two ids names
// them; planar ones say their order in the id.
bool IsBigEndian(std::uint32_t codec, bool fieldsBigEndian) {
    if (codec == kCodecPcm16BePlanar) {
        return true;
    }
    if (codec == kCodecPcm16LePlanar) {
        return false;
    }
    return fieldsBigEndian;
}

class PcmChannelDecoder final : public CountedChannelDecoder {
  public:
    PcmChannelDecoder(const StreamInfo& info, std::uint32_t) {
        const std::size_t bytes = SampleBytes(info.codec);
        // Interleaved data steps over every channel's sample, so stereo 16-bit gives a stride of 4
        // bytes; planar data steps over one sample only.
        layout_ = PcmLayout{bytes, IsBigEndian(info.codec, info.fieldsBigEndian),
                            IsInterleaved(info.codec) ? info.channels * bytes : bytes};
    }

  private:
    bool Decode(std::span<const std::uint8_t> area, std::size_t count, std::int16_t* out,
                std::size_t stride) override {
        return DecodePcmChannel(area, count, layout_, out, stride);
    }

    PcmLayout layout_{};
};

// One loop per sample format, so that the loop body is a plain load and store.
template <typename Load>
void CopySamples(const std::uint8_t* in, std::size_t count, std::size_t byteStride,
                 std::int16_t* out, std::size_t stride, Load load) {
    for (std::size_t i = 0; i < count; ++i) {
        out[i * stride] = load(in + i * byteStride);
    }
}

}  // namespace

std::size_t PcmBytesFor(std::size_t count, const PcmLayout& layout) {
    // The last sample needs only its own bytes, not a full stride: 3 stereo 16-bit samples (stride
    // 4) span 2 × 4 + 2 = 10 bytes, and zero samples span none.
    return count == 0 ? 0 : (count - 1) * layout.byteStride + layout.bytesPerSample;
}

bool DecodePcmChannel(std::span<const std::uint8_t> bytes, std::size_t count,
                      const PcmLayout& layout, std::int16_t* out, std::size_t stride) {
    // The length is checked before any read, so a short area leaves out untouched.
    if (bytes.size() < PcmBytesFor(count, layout)) {
        return false;
    }
    const std::uint8_t* in = bytes.data();
    if (layout.bytesPerSample == 1) {
        CopySamples(in, count, layout.byteStride, out, stride, [](const std::uint8_t* p) {
            // Signed 8-bit samples are scaled to 16 bits: 0x80 (−128) becomes −32768 and 0x7F
            // becomes 32512.
            return static_cast<std::int16_t>(static_cast<std::int8_t>(p[0]) * 256);
        });
    } else if (layout.bigEndian) {
        CopySamples(in, count, layout.byteStride, out, stride, LoadS16Be);
    } else if (std::endian::native == std::endian::little && layout.byteStride == 2 &&
               stride == 1) {
        // One channel of little-endian samples: already what the output holds.
        std::memcpy(out, in, 2 * count);
    } else {
        CopySamples(in, count, layout.byteStride, out, stride, LoadS16Le);
    }
    return true;
}

std::unique_ptr<CodecDecoder> MakePcmDecoder(const StreamInfo& info, Problem&) {
    return MakePerChannel<PcmChannelDecoder>(info);
}

}  // namespace sx
