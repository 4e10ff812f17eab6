// L3-custom: the granule frames, their re-packing into standard frames, and the stream decoder
// with its PCM-only frames and start delay.

#include <gtest/gtest.h>

#include "sx/codecs/L3CustomFrame.h"
#include "sx/codecs/L3CustomStreamDecoder.h"
#include "sx/codecs/L3Repacker.h"
#include "sx/codecs/MsbBitWriter.h"
#include "tests/support/sx/MpegTestEncoders.h"

namespace testsupport {
namespace {

struct L3Source {
    Bytes mp3;                    // the encoder's frames, without bit reservoir
    std::vector<Bytes> granules;  // the same as granule frames
};

L3Source MakeSource(int rate, int channels, int kbps, std::size_t samples) {
    L3Source s;
    s.mp3 = EncodeLayer3(MpegTestSignal(samples, channels, 9), channels, rate, kbps, false);
    for (const Bytes& frame : SplitMpegFrames(s.mp3)) {
        for (Bytes& granule : ToGranuleFrames(frame)) {
            s.granules.push_back(std::move(granule));
        }
    }
    return s;
}

Bytes Join(const std::vector<Bytes>& parts, std::size_t from, std::size_t to) {
    Bytes out;
    for (std::size_t i = from; i < to && i < parts.size(); ++i) {
        out.insert(out.end(), parts[i].begin(), parts[i].end());
    }
    return out;
}

// The re-packer copies main data between any two bit offsets, whole bytes at once where it can:
// every bit lands where a bit-by-bit copy puts it, and the bits the writer had are kept.
TEST(L3Repacker, BitCopyFromAnyOffsetToAnyOffsetKeepsEveryBit) {
    Bytes source(24);
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<std::uint8_t>(0x9D * (i + 1) ^ (i << 3));
    }
    for (std::size_t from = 0; from < 16; ++from) {
        for (int before = 0; before < 16; ++before) {
            for (std::size_t count = 0; from + count <= 8 * source.size(); count += 3) {
                Bytes copied{0xA5};  // a byte written before the writer began
                sx::MsbBitWriter fast(copied);
                fast.Write(0x5A5A & ((1u << before) - 1), before);
                sx::MsbBitReader in(source);
                in.Seek(from);
                fast.Copy(in, count);
                Bytes expected{0xA5};
                sx::MsbBitWriter slow(expected);
                slow.Write(0x5A5A & ((1u << before) - 1), before);
                sx::MsbBitReader bits(source);
                bits.Seek(from);
                for (std::size_t i = 0; i < count; ++i) {
                    slow.Write(bits.Read(1), 1);
                }
                ASSERT_EQ(copied, expected) << from << " " << before << " " << count;
                EXPECT_EQ(in.BitPosition(), from + count);
                EXPECT_FALSE(in.Overrun());
            }
        }
    }
    // Bytes asked for past the end read as zero and mark the reader, as single bits do.
    sx::MsbBitReader cut(source);
    cut.Seek(5);
    std::array<std::uint8_t, 24> bytes{};
    bytes.fill(0xFF);
    cut.ReadBytes(bytes.data(), bytes.size());
    EXPECT_TRUE(cut.Overrun());
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 24>{}));
}

TEST(L3Frame, ReadsAGranuleFrameToItsEnd) {
    const L3Source source = MakeSource(44100, 2, 128, 3000);
    for (std::size_t i = 0; i < 2; ++i) {
        Bytes area = source.granules[i] + Bytes{0xEE, 0, 0, 0, 0};
        const sx::L3Frame frame = sx::ParseL3Frame(area, 0);
        ASSERT_EQ(frame.kind, sx::L3FrameKind::Granule);
        EXPECT_EQ(frame.bytes.size(), source.granules[i].size());
        EXPECT_EQ(frame.granule.index, int(i));
        EXPECT_EQ(frame.granule.channels, 2);
        EXPECT_EQ(frame.granule.versionId, 3);
        // Side fields from bit 17 (after kind, header and granule bit), plus 8 scfsi bits in
        // granule 1; 59 bits per channel.
        EXPECT_EQ(frame.granule.sideBitAt[0], i == 0 ? 17u : 25u);
        EXPECT_EQ(frame.granule.mainBitAt, frame.granule.sideBitAt[0] + 2 * 59);
    }
}

// Frame ends and damaged frames, one row each; cutting a granule frame anywhere past its kind
// byte makes it corrupt, and the sanitizer build checks that no cut is read past.
TEST(L3Frame, EndsAndDamage) {
    const Bytes granule = MakeSource(44100, 2, 128, 3000).granules[0];
    auto withHead = [&](std::uint8_t head) {
        Bytes b = granule;
        b[1] = head;
        return b;
    };
    const Bytes pcm = PcmOnlyFrame(10, std::vector<std::int16_t>{1, 2, 3, 4}, 2);
    struct Case {
        const char* name;
        Bytes area;
        int pcmChannels;
        sx::L3FrameKind kind;
    };
    const std::vector<Case> cases{
        {"EmptyArea", {}, 2, sx::L3FrameKind::End},
        {"LoneZeroByte", {0x00}, 2, sx::L3FrameKind::End},
        {"ZeroHeaderByte", {0x00, 0x00, 0xFF, 0xFF}, 2, sx::L3FrameKind::End},
        {"OtherKindByte", {0x55, 0xC4, 0x00}, 2, sx::L3FrameKind::End},
        {"ReservedVersion", withHead(0x44), 2, sx::L3FrameKind::Corrupt},
        {"ReservedRate", withHead(0xF4), 2, sx::L3FrameKind::Corrupt},
        {"PcmBeforeAnyGranule", pcm, 0, sx::L3FrameKind::Corrupt},
        {"PcmWhole", pcm, 2, sx::L3FrameKind::Pcm},
        {"PcmCountPastTheArea", Bytes(pcm.begin(), pcm.end() - 1), 2, sx::L3FrameKind::Corrupt},
        {"PcmHeadCut", {0xEE, 0x00, 0x01, 0x00}, 2, sx::L3FrameKind::Corrupt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sx::ParseL3Frame(c.area, c.pcmChannels).kind, c.kind) << c.name;
    }
    const sx::L3Frame whole = sx::ParseL3Frame(pcm, 2);
    EXPECT_EQ(whole.pcm.offset, 10);
    EXPECT_EQ(whole.pcm.count, 2);
    EXPECT_EQ(whole.pcm.samples.size(), 8u);
    for (std::size_t length = 2; length < granule.size(); ++length) {
        const Bytes cut(granule.begin(), granule.begin() + std::ptrdiff_t(length));
        EXPECT_EQ(sx::ParseL3Frame(cut, 2).kind, sx::L3FrameKind::Corrupt) << length;
    }
}

struct RateCase {
    int rate;
    int channels;
    int kbps;
};

// The check of the re-packer that matters: the rebuilt free-format stream decodes to exactly the
// floats of the original frames. Areas of three granule frames make MPEG-1 pairs straddle areas.
TEST(L3Repacker, RebuiltFramesDecodeLikeTheOriginal) {
    for (const RateCase row :
         {RateCase{44100, 2, 128}, RateCase{48000, 1, 64}, RateCase{32000, 2, 96},
          RateCase{22050, 2, 64}, RateCase{16000, 1, 32}, RateCase{11025, 2, 32}}) {
        const std::string where =
            std::to_string(row.rate) + " Hz, " + std::to_string(row.channels) + " channels";
        const L3Source source = MakeSource(row.rate, row.channels, row.kbps, 30000);
        sx::L3Repacker repacker(row.channels);
        Bytes rebuilt;
        std::vector<sx::L3PcmPlacement> pcm;
        for (std::size_t at = 0; at < source.granules.size(); at += 3) {
            Bytes area = Join(source.granules, at, at + 3);
            area.resize(area.size() + 5, 0);  // zero padding after the area's last frame
            ASSERT_EQ(repacker.RepackArea(area, rebuilt, pcm), sx::L3Repacker::Outcome::Ok)
                << where;
        }
        repacker.Finish(pcm);
        EXPECT_TRUE(pcm.empty());
        const std::size_t frames = SplitMpegFrames(source.mp3).size();
        ASSERT_EQ(repacker.FramesBuilt(), frames) << where;
        const int versionId = row.rate >= 32000 ? 3 : row.rate >= 16000 ? 2 : 0;
        EXPECT_EQ(rebuilt.size(), frames * sx::RebuiltFrameBytes(versionId, row.rate)) << where;
        EXPECT_EQ(DecodeMpegFloats(rebuilt), DecodeMpegFloats(source.mp3)) << where;
    }
}

TEST(L3Repacker, FrameSizesAreTheFreeFormatSizesUnlessTooSmall) {
    EXPECT_EQ(sx::RebuiltFrameBytes(3, 44100), 2089u);
    EXPECT_EQ(sx::RebuiltFrameBytes(3, 32000), 2880u);
    EXPECT_EQ(sx::RebuiltFrameBytes(2, 16000), 1440u);
    EXPECT_EQ(sx::RebuiltFrameBytes(0, 11025), 2089u);
    // 640 kbit/s at 48 kHz (1920 bytes) cannot hold two granules of the longest main data.
    EXPECT_EQ(sx::RebuiltFrameBytes(3, 48000), 2084u);
    EXPECT_EQ(sx::RebuiltFrameBytes(2, 24000), 1045u);
}

TEST(L3Repacker, RefusesGranulesOutOfOrderOrOfAnotherLayout) {
    const L3Source stereo = MakeSource(44100, 2, 128, 5000);
    const L3Source mono = MakeSource(44100, 1, 64, 5000);
    const L3Source lower = MakeSource(22050, 2, 64, 5000);
    struct Case {
        const char* name;
        Bytes area;
        sx::L3Repacker::Outcome outcome;
    };
    const std::vector<Case> cases{
        {"SecondGranuleFirst", Join(stereo.granules, 1, 3), sx::L3Repacker::Outcome::Corrupt},
        {"TwoFirstGranules", stereo.granules[0] + stereo.granules[0],
         sx::L3Repacker::Outcome::Corrupt},
        {"MonoGranuleInStereoStream", mono.granules[0], sx::L3Repacker::Outcome::ChannelMismatch},
        {"VersionChanges", Join(stereo.granules, 0, 2) + lower.granules[0],
         sx::L3Repacker::Outcome::Corrupt},
        {"PcmBeforeAnyGranule", PcmOnlyFrame(0, std::vector<std::int16_t>(4), 2),
         sx::L3Repacker::Outcome::Corrupt},
        {"ZerosWhereTheFramesWere", Bytes(stereo.granules[0].size(), 0),
         sx::L3Repacker::Outcome::NoFrames},
    };
    for (const Case& c : cases) {
        sx::L3Repacker repacker(2);
        Bytes frames;
        std::vector<sx::L3PcmPlacement> pcm;
        EXPECT_EQ(repacker.RepackArea(c.area, frames, pcm), c.outcome) << c.name;
    }
}

// The stream decoder's output for granule frames with PCM-only frames inserted: the raw decode of
// the original frames with each PCM block written over it at 1152 × (k + 1) − offset (extending
// it where it runs past the end), less the first 1105 samples.
struct PcmInsert {
    std::size_t afterGranule;  // inserted after this many granule frames
    std::uint16_t offset;
    std::uint16_t count;
    std::int64_t frame;  // the MPEG frame k it belongs to
};

struct PcmCase {
    const char* name;
    std::vector<PcmInsert> inserts;
};

std::vector<std::int16_t> Expected(const std::vector<std::int16_t>& raw,
                                   const std::vector<std::vector<std::int16_t>>& blocks,
                                   const std::vector<PcmInsert>& inserts, int channels) {
    std::vector<std::int16_t> out = raw;
    for (std::size_t b = 0; b < inserts.size(); ++b) {
        const std::int64_t start = 1152 * (inserts[b].frame + 1) - inserts[b].offset;
        for (std::int64_t i = 0; i < inserts[b].count; ++i) {
            if (start + i < 0) {
                continue;
            }
            const auto at = std::size_t(start + i) * std::size_t(channels);
            if (at >= out.size()) {
                out.resize(at + std::size_t(channels), 0);
            }
            for (int c = 0; c < channels; ++c) {
                out[at + std::size_t(c)] = blocks[b][std::size_t(i * channels + c)];
            }
        }
    }
    out.erase(out.begin(), out.begin() + 1105 * channels);
    return out;
}

class L3PcmFrames : public ::testing::TestWithParam<PcmCase> {};

TEST_P(L3PcmFrames, ReplaceDecodedSamplesWhereTheyBelong) {
    const int channels = 2;
    const L3Source source = MakeSource(44100, channels, 128, 30000);
    const std::size_t granules = source.granules.size();
    const std::vector<std::int16_t> raw = ToPcm16(DecodeMpegFloats(source.mp3));
    // "After the last frame" rows name granule 999 and frame −1.
    std::vector<PcmInsert> inserts = GetParam().inserts;
    for (PcmInsert& insert : inserts) {
        insert.afterGranule = std::min(insert.afterGranule, granules);
        if (insert.frame < 0) {
            insert.frame = std::int64_t(granules / 2) - 1;
        }
    }
    std::vector<std::vector<std::int16_t>> blocks;
    std::vector<Bytes> stream;
    for (std::size_t g = 0; g <= granules; ++g) {
        for (const PcmInsert& insert : inserts) {
            if (insert.afterGranule == g) {
                blocks.push_back(MpegTestSignal(insert.count, channels, 40 + g));
                for (auto& v : blocks.back()) {
                    v = static_cast<std::int16_t>(v |
                                                  1);  // never equal to a decoded value by chance
                }
                stream.push_back(PcmOnlyFrame(insert.offset, blocks.back(), channels));
            }
        }
        if (g < granules) {
            stream.push_back(source.granules[g]);
        }
    }
    // Decoded in areas of five frames, so that PCM-only frames reach back into earlier areas.
    sx::L3CustomStreamDecoder decoder(channels);
    std::vector<std::int16_t> out;
    for (std::size_t at = 0; at < stream.size(); at += 5) {
        ASSERT_EQ(decoder.DecodeArea(Join(stream, at, at + 5), out), sx::MpegOutcome::Ok);
    }
    decoder.Finish(out);
    const std::vector<std::int16_t> expected = Expected(raw, blocks, inserts, channels);
    ASSERT_EQ(out.size(), expected.size());
    EXPECT_EQ(out, expected);
}

const PcmCase kPcmCases[]{
    {"None", {}},
    // The common case: a block between the two granules of the first frame that ends where the
    // frame does; output samples 0 to 46 are the PCM samples.
    {"FirstFrameEndingAtTheDelay", {{1, 47, 47, 0}}},
    // Reaching back before the start: only the last 31 samples are heard.
    {"FirstFrameBeforeTheStart", {{1, 63, 47, 0}}},
    // Between two frames: it belongs to the next one.
    {"BetweenFrames", {{6, 1172, 40, 3}}},
    // Inside frame 5, reaching back into frame 3, in an area decoded earlier.
    {"ReachingBackTwoFrames", {{11, 2600, 30, 5}}},
    // After the last frame: counted back from its end; offset 0 appends.
    {"AfterTheLastFrameAppended", {{999, 0, 100, -1}}},
    {"AfterTheLastFrameOverlapping", {{999, 50, 100, -1}}},
    // Two that overlap: the later one wins.
    {"OverlappingLaterWins", {{3, 1252, 80, 1}, {5, 2356, 80, 2}}},
};

INSTANTIATE_TEST_SUITE_P(Placement, L3PcmFrames, ::testing::ValuesIn(kPcmCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace testsupport
