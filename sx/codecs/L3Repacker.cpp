#include "sx/codecs/L3Repacker.h"

#include <algorithm>

#include "sx/ByteOrder.h"
#include "sx/codecs/MpegFrameHeader.h"
#include "sx/codecs/MpegFrameWalker.h"
#include "sx/codecs/MsbBitWriter.h"

namespace sx {
namespace {

// The frame header fields the rebuilt frames share: sync, Layer III, no CRC, free-format
// bitrate, no padding, not private; copyright and original set, no emphasis.
constexpr std::uint32_t kSyncBits = 0x7FF;
constexpr std::uint32_t kLayer3Bits = 0x1;
constexpr std::uint32_t kNoCrc = 1;
constexpr std::uint32_t kFreeFormatIndex = 0;

// A rebuilt frame: header, side information of at most two granules of two channels, and the
// main data of each granule and channel at most 2^12 - 1 bits long.
constexpr std::size_t kMaxMainDataBits = 4095;
constexpr std::size_t kMpeg1MaxFrameBytes = 4 + 32 + (4 * kMaxMainDataBits + 7) / 8;
constexpr std::size_t kMpeg2MaxFrameBytes = 4 + 17 + (2 * kMaxMainDataBits + 7) / 8;

constexpr std::size_t kMpeg1FreeBitrate = 640000;
constexpr std::size_t kMpeg2FreeBitrate = 320000;

std::vector<std::int16_t> PcmSamples(const L3PcmBlock& block) {
    std::vector<std::int16_t> samples(block.samples.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(LoadU16Be(&block.samples[2 * i]));
    }
    return samples;
}

// Copies a granule's side fields of every channel, part2_3_length first.
void CopySide(MsbBitWriter& out, std::span<const std::uint8_t> bytes, const L3Granule& g) {
    MsbBitReader in(bytes);
    const int rest = g.versionId == kMpegVersion1 ? kMpeg1SideRestBits : kMpeg2SideRestBits;
    for (int c = 0; c < g.channels; ++c) {
        in.Seek(g.sideBitAt[c]);
        out.Copy(in, std::size_t(kPart23LengthBits + rest));
    }
}

void CopyMain(MsbBitWriter& out, std::span<const std::uint8_t> bytes, const L3Granule& g) {
    MsbBitReader in(bytes);
    in.Seek(g.mainBitAt);
    out.Copy(in, std::size_t{g.mainBits[0]} + (g.channels == 2 ? g.mainBits[1] : 0));
}

}  // namespace

std::size_t RebuiltFrameBytes(int versionId, int sampleRate) {
    const bool mpeg1 = versionId == kMpegVersion1;
    const std::size_t slots = std::size_t(Layer3SamplesPerFrame(versionId) / 8);
    const std::size_t bitrate = mpeg1 ? kMpeg1FreeBitrate : kMpeg2FreeBitrate;
    const std::size_t free = slots * bitrate / std::size_t(sampleRate);
    return std::max(free, mpeg1 ? kMpeg1MaxFrameBytes : kMpeg2MaxFrameBytes);
}

L3Repacker::L3Repacker(int channels) : channels_(channels) {}

std::int64_t L3Repacker::LowestFuturePcmPosition() const {
    // A PCM-only frame still to come belongs to the frame being assembled or a later one, or,
    // if none follows, to the last finished one; its offset reaches back at most 65535.
    const std::uint64_t frame = framesBuilt_ == 0 ? 0 : framesBuilt_ - 1;
    return std::int64_t(std::uint64_t(samplesPerFrame_) * (frame + 1)) - 0xFFFF;
}

void L3Repacker::Place(std::uint16_t offset, std::vector<std::int16_t> samples, std::uint64_t frame,
                       std::vector<L3PcmPlacement>& pcm) const {
    // The samples replace the decoder's output counted back from the end of MPEG frame
    // `frame`: sample i goes to samples-per-frame × (frame + 1) − offset + i.
    const auto end = std::int64_t(std::uint64_t(samplesPerFrame_) * (frame + 1));
    pcm.push_back(L3PcmPlacement{end - offset, std::move(samples)});
}

L3Repacker::Outcome L3Repacker::RepackArea(std::span<const std::uint8_t> area,
                                           std::vector<std::uint8_t>& frames,
                                           std::vector<L3PcmPlacement>& pcm) {
    std::size_t at = 0;
    const std::uint64_t firstFrame = framesBuilt_;
    bool anyFrame = false;
    while (at < area.size() &&
           (framesBuilt_ - firstFrame) * std::uint64_t(samplesPerFrame_) < kMaxSamplesPerArea) {
        const L3Frame frame = ParseL3Frame(area.subspan(at), versionId_ < 0 ? 0 : channels_);
        if (frame.kind == L3FrameKind::End) {
            break;
        }
        if (frame.kind == L3FrameKind::Corrupt) {
            return Outcome::Corrupt;
        }
        at += frame.bytes.size();
        anyFrame = true;
        if (frame.kind == L3FrameKind::Pcm) {
            std::vector<std::int16_t> samples = PcmSamples(frame.pcm);
            if (waiting_) {
                Place(frame.pcm.offset, std::move(samples), framesBuilt_, pcm);
            } else {
                unplaced_.push_back(WaitingPcm{frame.pcm.offset, std::move(samples)});
            }
            continue;
        }
        const Outcome outcome = TakeGranule(frame, frames, pcm);
        if (outcome != Outcome::Ok) {
            return outcome;
        }
    }
    // Every area of a block that claims samples carries frames; one that ends at its first byte
    // has lost them (zeroed data), which must not pass as a stream of silence.
    return anyFrame ? Outcome::Ok : Outcome::NoFrames;
}

L3Repacker::Outcome L3Repacker::TakeGranule(const L3Frame& frame, std::vector<std::uint8_t>& frames,
                                            std::vector<L3PcmPlacement>& pcm) {
    const L3Granule& g = frame.granule;
    if (g.channels != channels_) {
        return Outcome::ChannelMismatch;
    }
    if (versionId_ < 0) {
        versionId_ = g.versionId;
        rateIndex_ = g.rateIndex;
        samplesPerFrame_ = Layer3SamplesPerFrame(g.versionId);
        frameBytes_ = RebuiltFrameBytes(g.versionId, MpegSampleRate(g.versionId, g.rateIndex));
    }
    // Free-format frames must all have one size, which follows from the version and the rate.
    if (g.versionId != versionId_ || g.rateIndex != rateIndex_) {
        return Outcome::Corrupt;
    }
    // The frame now being assembled owns the PCM-only frames read since the last one.
    for (WaitingPcm& waiting : unplaced_) {
        Place(waiting.offset, std::move(waiting.samples), framesBuilt_, pcm);
    }
    unplaced_.clear();
    if (versionId_ != kMpegVersion1) {
        WriteFrame(frame.bytes, g, {}, nullptr, frames);
        return Outcome::Ok;
    }
    // MPEG-1: granule 0 waits for its granule 1.
    if (!waiting_) {
        if (g.index != 0) {
            return Outcome::Corrupt;
        }
        waitingBytes_.assign(frame.bytes.begin(), frame.bytes.end());
        waitingGranule_ = g;
        waiting_ = true;
        return Outcome::Ok;
    }
    if (g.index != 1) {
        return Outcome::Corrupt;
    }
    waiting_ = false;
    WriteFrame(waitingBytes_, waitingGranule_, frame.bytes, &g, frames);
    return Outcome::Ok;
}

void L3Repacker::WriteFrame(std::span<const std::uint8_t> first, const L3Granule& g0,
                            std::span<const std::uint8_t> second, const L3Granule* g1,
                            std::vector<std::uint8_t>& frames) {
    const std::size_t start = frames.size();
    MsbBitWriter out(frames);
    out.Write(kSyncBits, 11);
    out.Write(std::uint32_t(g0.versionId), 2);
    out.Write(kLayer3Bits, 2);
    out.Write(kNoCrc, 1);
    out.Write(kFreeFormatIndex, 4);
    out.Write(std::uint32_t(g0.rateIndex), 2);
    out.Write(0, 2);  // padding, private
    out.Write(std::uint32_t(g0.channelMode), 2);
    out.Write(std::uint32_t(g0.modeExtension), 2);
    out.Write(0b1100, 4);  // copyright, original, no emphasis

    const bool mono = g0.channels == 1;
    if (g1 != nullptr) {
        out.Write(0, 9);             // main_data_begin: no bit reservoir
        out.Write(0, mono ? 5 : 3);  // private bits
        for (int c = 0; c < g0.channels; ++c) {
            out.Write(g1->scfsi[c], 4);
        }
        CopySide(out, first, g0);
        CopySide(out, second, *g1);
        CopyMain(out, first, g0);
        CopyMain(out, second, *g1);
    } else {
        out.Write(0, 8);             // main_data_begin
        out.Write(0, mono ? 1 : 2);  // private bits
        CopySide(out, first, g0);
        CopyMain(out, first, g0);
    }
    // Zero bits and bytes up to the stream's one frame size (the writer zero-fills).
    frames.resize(start + frameBytes_, 0);
    ++framesBuilt_;
}

void L3Repacker::Finish(std::vector<L3PcmPlacement>& pcm) {
    const std::uint64_t last = framesBuilt_ == 0 ? 0 : framesBuilt_ - 1;
    for (WaitingPcm& waiting : unplaced_) {
        Place(waiting.offset, std::move(waiting.samples), last, pcm);
    }
    unplaced_.clear();
}

}  // namespace sx
