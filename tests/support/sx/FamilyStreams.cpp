/*
 * Builds a test stream of one codec family from a single recipe. BuildFamilyStream sends MPEG and
 * MicroTalk recipes to their own builders here and copies every other recipe into a StreamRecipe
 * for EncodeStream. The two builders each write a header block, then one data block per entry of
 * blockCounts, then the extracted end bytes. A loop block goes before a data block when its first
 * sample is listed in loopBlocksAt. Those sample positions come from the data blocks' own counts,
 * so for MPEG they already leave out the first block's delay.
 */
#include "tests/support/sx/FamilyStreams.h"

#include <algorithm>

#include "tests/support/sx/MicroTalkTestEncoder.h"
#include "tests/support/sx/MpegStreamBuilder.h"
#include "tests/support/sx/MpegTestEncoders.h"
#include "tests/support/sx/StreamBuilder.h"

namespace testsupport {
namespace {

constexpr std::uint32_t kLayer2FrameSamples = 1152;
constexpr std::uint32_t kLayer2Delay = 481;
constexpr std::uint32_t kMicroTalkFrameSamples = 432;

const Bytes kLoopBlock{'S', 'C', 'L', 'l', 16, 0, 0, 0, 0xDE, 0xAD, 0xBE, 0xEF, 0, 0, 0, 0};

// A linear search over the recipe's positions; the test is made once per data block, so a position
// listed twice still adds only one loop block.
bool LoopBlockAt(const FamilyRecipe& recipe, std::uint64_t sample) {
    return std::find(recipe.loopBlocksAt.begin(), recipe.loopBlocksAt.end(), sample) !=
           recipe.loopBlocksAt.end();
}

// Here blockCounts are frames per block, not samples. Example: blockCounts {3, 2} encodes 5 × 1152
// samples. The first block then counts 3 × 1152 − 481 = 2975 samples and the second 2304, so a
// loop block listed at 2975 goes before the second block.
Bytes BuildMpeg(const FamilyRecipe& recipe) {
    std::uint32_t frames = 0;
    for (const std::uint32_t perBlock : recipe.blockCounts) {
        frames += perBlock;
    }
    const std::vector<std::int16_t> signal =
        MpegTestSignal(std::size_t{frames} * kLayer2FrameSamples, recipe.channels, recipe.seed);
    const std::vector<Bytes> items = SplitMpegFrames(EncodeLayer2(
        signal, recipe.channels, static_cast<int>(recipe.sampleRate), recipe.channels * 64));
    MpegStreamRecipe mpeg;
    mpeg.codec = kCodecMpegLayer2;
    mpeg.channels = recipe.channels;
    mpeg.sampleRate = static_cast<int>(recipe.sampleRate);
    std::size_t next = 0;
    for (const std::uint32_t perBlock : recipe.blockCounts) {
        MpegBlock block;
        block.areas.emplace_back();
        // Stops early if the encoder gave fewer frames than asked, which leaves later blocks short
        // or empty. next carries across blocks, so the frames are used in order.
        for (std::uint32_t i = 0; i < perBlock && next < items.size(); ++i, ++next) {
            block.areas[0].insert(block.areas[0].end(), items[next].begin(), items[next].end());
            block.count += kLayer2FrameSamples;
        }
        // The delay is taken once, from the first block's count only.
        if (mpeg.blocks.empty()) {
            block.count -= kLayer2Delay;
        }
        mpeg.blocks.push_back(std::move(block));
    }
    if (recipe.writeTotal) {
        mpeg.total = CountSum(mpeg.blocks);
    }
    mpeg.loopStart = recipe.loopStart;
    mpeg.loopEnd = recipe.loopEnd;
    Bytes out = MpegHeaderBlock(mpeg);
    // The first sample of each data block, counted without the delay; loopBlocksAt is matched
    // against these values.
    std::uint64_t first = 0;
    for (const MpegBlock& block : mpeg.blocks) {
        if (LoopBlockAt(recipe, first)) {
            out = out + kLoopBlock;
        }
        out = out + MpegDataBlock(mpeg, block);
        first += block.count;
    }
    out.insert(out.end(), kMpegExtractedEnd.begin(), kMpegExtractedEnd.end());
    return out;
}

// Frames of varied content, seeded: RELP frames with a first-order filter, random pulses and
// pitch, as the speech codec's benchmark makes them.
std::vector<RelpFrame> SpeechFrames(std::uint32_t& state, std::size_t count) {
    // A 32-bit xorshift step. state is shared by reference, so each frame drawn advances the same
    // sequence and a given seed rebuilds the same frames.
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    std::vector<RelpFrame> frames(count);
    for (RelpFrame& frame : frames) {
        // The ranges drawn are firstIndex 24 to 63, lag 0 to 199, pitch 0 to 15 and gain index 0
        // to 39, with each pulse −1, 0 or +1. firstIndex stays inside the 6 bits WriteFrame gives
        // it.
        frame.firstIndex = 24 + next() % 40;
        for (RelpSubframe& sub : frame.subframes) {
            sub.lag = next() % 200;
            sub.pitch = next() % 16;
            sub.gainIndex = next() % 40;
            for (int& pulse : sub.pulses) {
                pulse = static_cast<int>(next() % 3) - 1;
            }
        }
    }
    return frames;
}

// Each channel starts a fresh bit stream, with its parameter header, at the stream's start and
// at the loop start, as the speech codec's encoder does; at a loop start inside a frame the
// rest of that frame is not heard, and the fresh bit stream begins with the next frame.
Bytes BuildMicroTalk(const FamilyRecipe& recipe) {
    MicroTalkStreamHeader header;
    header.channels = static_cast<std::uint32_t>(recipe.channels);
    header.sampleRate = recipe.sampleRate;
    std::uint32_t total = 0;
    for (const std::uint32_t count : recipe.blockCounts) {
        total += count;
    }
    if (recipe.writeTotal) {
        header.total = total;
    }
    header.loopStart = recipe.loopStart;
    header.loopEnd = recipe.loopEnd;
    // Without a loop start this is 0. The reset test below then never passes, because restart > at
    // fails, so only the stream's start carries a parameter header.
    const std::uint32_t restart = recipe.loopStart.value_or(0);
    // One generator serves all blocks and channels in block-then-channel order. A change to any
    // block or channel count therefore changes the content of every later frame.
    std::uint32_t state = 2463534242u + recipe.seed;
    Bytes out = MicroTalkHeaderBlock(header);
    // Kept per channel across blocks: whether the next frame starts a fresh bit stream with its
    // header. Every channel starts set, for the stream's start.
    std::vector<char> freshNext(static_cast<std::size_t>(recipe.channels), 1);
    std::uint64_t first = 0;
    for (std::size_t b = 0; b < recipe.blockCounts.size(); ++b) {
        const std::uint32_t count = recipe.blockCounts[b];
        MicroTalkBlock block{count, {}};
        for (int c = 0; c < recipe.channels; ++c) {
            // The channels differ only in their header's gain base, c mod 8.
            const RelpStream stream{{.gainBase = static_cast<std::uint32_t>(c) % 8}, false};
            LsbBitWriter writer;
            // The area's flag byte is 1 in the first data block and 0 in the rest.
            writer.WriteByte(b == 0 ? 1 : 0);
            // The frames as the decoder meets them: the one in which the output reaches the loop
            // start gives only the samples before it, and a fresh bit stream follows.
            char& fresh = freshNext[static_cast<std::size_t>(c)];
            for (std::uint32_t done = 0; done < count;) {
                const std::uint64_t at = first + done;
                std::uint32_t take = std::min(kMicroTalkFrameSamples, count - done);
                // A frame is cut when the loop start falls after its first sample and no later
                // than one past its last. Example with loopStart 500: the frame at 432 would take
                // 432, but 500 − 432 = 68 ≤ 432, so it takes 68 and the next frame starts at 500
                // with a header. A start exactly on a frame boundary also resets, with take
                // unchanged.
                const bool reset = restart > at && restart - at <= take;
                if (reset) {
                    take = static_cast<std::uint32_t>(restart - at);
                }
                // Each pass writes a whole frame of bits even when take is shorter; only the
                // sample accounting is cut.
                WriteRelpFrames(writer, SpeechFrames(state, 1), stream, fresh != 0);
                fresh = reset ? 1 : 0;
                done += take;
            }
            block.areas.push_back(writer.Bytes());
        }
        if (LoopBlockAt(recipe, first)) {
            out = out + kLoopBlock;
        }
        out = out + MicroTalkDataBlock(header, block);
        first += count;
    }
    out.insert(out.end(), kExtractedEnd.begin(), kExtractedEnd.end());
    return out;
}

// Mpeg and MicroTalk never reach this through BuildFamilyStream; Pcm and any unlisted value fall
// to the default.
StreamKind KindOf(Family family) {
    switch (family) {
        case Family::Adpcm:
            return StreamKind::AdpcmR2;
        case Family::Ima:
            return StreamKind::Ima;
        case Family::PsAdpcm:
            return StreamKind::PsAdpcmTable;
        default:
            return StreamKind::Pcm16LePlanarTable;
    }
}

}  // namespace

std::string FamilyName(Family family) {
    switch (family) {
        case Family::Pcm:
            return "Pcm";
        case Family::Adpcm:
            return "Adpcm";
        case Family::Ima:
            return "Ima";
        case Family::PsAdpcm:
            return "PsAdpcm";
        case Family::Mpeg:
            return "Mpeg";
        case Family::MicroTalk:
            return "MicroTalk";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

// Only MPEG and MicroTalk skip EncodeStream. The other recipe fields are copied across one for
// one, so loops, totals and loop blocks follow the same recipe for every family.
std::vector<std::uint8_t> BuildFamilyStream(const FamilyRecipe& recipe) {
    if (recipe.family == Family::Mpeg) {
        return BuildMpeg(recipe);
    }
    if (recipe.family == Family::MicroTalk) {
        return BuildMicroTalk(recipe);
    }
    StreamRecipe stream;
    stream.kind = KindOf(recipe.family);
    stream.channels = recipe.channels;
    stream.blockCounts = recipe.blockCounts;
    stream.sampleRate = recipe.sampleRate;
    stream.writeTotal = recipe.writeTotal;
    stream.loopStart = recipe.loopStart;
    stream.loopEnd = recipe.loopEnd;
    stream.loopBlocksAt = recipe.loopBlocksAt;
    stream.seed = recipe.seed;
    return EncodeStream(stream).bytes;
}

}  // namespace testsupport
