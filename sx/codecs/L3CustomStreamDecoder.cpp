#include "sx/codecs/L3CustomStreamDecoder.h"

#include <algorithm>

#include "sx/codecs/FloatToPcm16.h"

namespace sx {

L3CustomStreamDecoder::L3CustomStreamDecoder(int channels)
    : channels_(channels), repacker_(channels) {}

MpegOutcome L3CustomStreamDecoder::DecodeArea(std::span<const std::uint8_t> area,
                                              std::vector<std::int16_t>& out) {
    if (stopped_ || decoder_.Failed()) {
        return MpegOutcome::DecoderFailed;
    }
    frames_.clear();
    newPlacements_.clear();
    const L3Repacker::Outcome outcome = repacker_.RepackArea(area, frames_, newPlacements_);
    switch (outcome) {
        case L3Repacker::Outcome::Ok:
            break;
        case L3Repacker::Outcome::ChannelMismatch:
            stopped_ = true;
            return MpegOutcome::ChannelMismatch;
        case L3Repacker::Outcome::NoFrames:
            stopped_ = true;
            return MpegOutcome::NoFrames;
        case L3Repacker::Outcome::Corrupt:
            stopped_ = true;
            return MpegOutcome::CorruptFrame;
    }
    // Each frame is converted into the held samples as it comes out of the library; a failure
    // takes back what the area gave.
    const std::size_t heldBefore = held_.size();
    const auto hold = [this](std::span<const float> samples) { AppendPcm16(samples, held_); };
    if (!decoder_.Feed(frames_) || !ReadFrames(decoder_, channels_, hold)) {
        held_.resize(heldBefore);
        stopped_ = true;
        return MpegOutcome::DecoderFailed;
    }
    Commit(newPlacements_);
    Release(repacker_.LowestFuturePcmPosition(), out);
    return MpegOutcome::Ok;
}

std::int64_t L3CustomStreamDecoder::HeldEnd() const {
    return heldFrom_ + std::int64_t((held_.size() - heldStart_) / std::size_t(channels_));
}

void L3CustomStreamDecoder::Commit(std::vector<L3PcmPlacement>& placements) {
    for (L3PcmPlacement& placement : placements) {
        placements_.push_back(Placement{std::move(placement), 0});
    }
    ApplyPlacements();
}

void L3CustomStreamDecoder::ApplyPlacements() {
    const std::size_t channels = std::size_t(channels_);
    const std::int64_t heldEnd = HeldEnd();
    // In the order the PCM-only frames were read, so that a later one wins where two overlap;
    // each writes the part of its samples that the decoder has reached.
    for (Placement& p : placements_) {
        const std::size_t count = p.pcm.samples.size() / channels;
        for (; p.applied < count; ++p.applied) {
            const std::int64_t at = p.pcm.rawPosition + std::int64_t(p.applied);
            if (at >= heldEnd) {
                break;
            }
            if (at < heldFrom_) {
                continue;  // before the output, or already handed out
            }
            const std::size_t base = heldStart_ + std::size_t(at - heldFrom_) * channels;
            for (std::size_t c = 0; c < channels; ++c) {
                held_[base + c] = p.pcm.samples[p.applied * channels + c];
            }
        }
    }
    std::erase_if(placements_,
                  [&](const Placement& p) { return p.applied == p.pcm.samples.size() / channels; });
}

void L3CustomStreamDecoder::Release(std::int64_t upTo, std::vector<std::int16_t>& out) {
    const std::size_t channels = std::size_t(channels_);
    upTo = std::min(upTo, HeldEnd());
    if (upTo <= heldFrom_) {
        return;
    }
    const auto first = held_.begin() + static_cast<std::ptrdiff_t>(heldStart_);
    const std::size_t released = std::size_t(upTo - heldFrom_) * channels;
    // Raw positions before the start delay are not part of the sound.
    const std::int64_t keepFrom = std::max<std::int64_t>(heldFrom_, kL3CustomDelaySamples);
    if (keepFrom < upTo) {
        const auto skip = static_cast<std::ptrdiff_t>(std::size_t(keepFrom - heldFrom_) * channels);
        out.insert(out.end(), first + skip, first + static_cast<std::ptrdiff_t>(released));
    }
    heldStart_ += released;
    heldFrom_ = upTo;
    if (heldStart_ >= held_.size() - heldStart_) {
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(heldStart_));
        heldStart_ = 0;
    }
}

void L3CustomStreamDecoder::Finish(std::vector<std::int16_t>& out) {
    if (!stopped_) {
        repacker_.Finish(newPlacements_);
        for (L3PcmPlacement& placement : newPlacements_) {
            placements_.push_back(Placement{std::move(placement), 0});
        }
        newPlacements_.clear();
        // PCM samples placed past the decoded ones extend the output; a gap between the two
        // (never in a well-formed stream) is silence.
        const std::size_t channels = std::size_t(channels_);
        std::int64_t end = HeldEnd();
        for (const Placement& p : placements_) {
            end = std::max(end, p.pcm.rawPosition + std::int64_t(p.pcm.samples.size() / channels));
        }
        held_.resize(heldStart_ + std::size_t(end - heldFrom_) * channels, 0);
        ApplyPlacements();
    }
    stopped_ = true;
    Release(HeldEnd(), out);
}

}  // namespace sx
