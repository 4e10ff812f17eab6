// Whole streams of the MicroTalk-style speech codec through the converter: both ratios, the
// header versions and their block layouts, several channels, the PCM revision, the reset at the
// loop start, and damaged streams that keep what decoded before the damage.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sx/codecs/Decoder.h"
#include "tests/support/sx/MicroTalkTestEncoder.h"
#include "tests/support/sx/StreamBuilder.h"

namespace sx {
namespace {

using testsupport::MicroTalkBlock;
using testsupport::MicroTalkHeaderFields;
using testsupport::MicroTalkStreamHeader;
using testsupport::RelpFrame;
using testsupport::RelpStream;
using Bytes = std::vector<std::uint8_t>;

// Every channel repeats one pulse every 108 + 20 samples at the pitch gain 15 / 15 = 1; channel
// c's pulse is 2 x 8 (1 + c), from its parameter header's gain base c.
constexpr std::uint32_t kLag = 20;
constexpr std::size_t kPeriod = 108 + kLag;
// Block counts as in real streams: whole frames, and a last block that stops inside a frame.
const std::vector<std::uint32_t> kCounts{864, 1296, 704};

std::int16_t PulseOf(std::size_t channel) {
    return static_cast<std::int16_t>(16 * (channel + 1));
}

struct ChannelContent {
    MicroTalkHeaderFields header;
    bool pcmFrames = false;
};

// The frames of one block of one channel: a pulse to start the stream, echoes after it, and in
// the PCM revision plain samples over the first two of every block's first frame.
std::vector<RelpFrame> BlockFrames(std::uint32_t count, bool first, bool pcmFrames) {
    std::vector<RelpFrame> frames((count + 431) / 432, testsupport::EchoFrame(kLag, 15));
    if (first) {
        frames[0].subframes[0].pulses[0] = 1;
    }
    if (pcmFrames) {
        frames[0].pcm = testsupport::PcmRun{0, {-7, 7}, std::nullopt};
    }
    return frames;
}

struct StreamCase {
    std::string name;
    MicroTalkStreamHeader header;
    bool reducedBandwidth;
    bool pcmFrames;  // what the header's version and platform imply
};

void PrintTo(const StreamCase& row, std::ostream* os) {
    *os << row.name;
}

MicroTalkStreamHeader Header(std::uint32_t platform, std::optional<std::uint32_t> version,
                             std::uint32_t codec2, std::uint32_t channels) {
    MicroTalkStreamHeader header;
    header.platform = platform;
    header.version = version;
    header.codec2 = codec2;
    header.channels = channels;
    return header;
}

MicroTalkStreamHeader OldestTenToOne() {
    MicroTalkStreamHeader header = Header(0x00, 0, 0, 1);
    header.version = std::nullopt;  // the desktop platform's default, 0
    header.codec2 = std::nullopt;
    header.codec1 = 0x09;
    return header;
}

struct Built {
    Bytes bytes;
    std::vector<std::int16_t> expected;  // in stream order
};

Built Build(const StreamCase& row) {
    const std::uint32_t channels = row.header.channels;
    std::vector<MicroTalkBlock> blocks;
    for (std::size_t b = 0; b < kCounts.size(); ++b) {
        MicroTalkBlock block{kCounts[b], {}};
        for (std::uint32_t c = 0; c < channels; ++c) {
            const RelpStream stream{{.reducedBandwidth = row.reducedBandwidth, .gainBase = c},
                                    row.pcmFrames};
            block.areas.push_back(testsupport::RelpArea(
                BlockFrames(kCounts[b], b == 0, row.pcmFrames), stream, b == 0, b == 0 ? 1 : 0));
        }
        blocks.push_back(block);
    }
    Built built{testsupport::MicroTalkStreamBytes(row.header, blocks), {}};
    std::size_t start = 0;
    for (std::uint32_t count : kCounts) {
        for (std::size_t t = start; t < start + count; ++t) {
            for (std::uint32_t c = 0; c < channels; ++c) {
                std::int16_t sample = t % kPeriod == 0 ? PulseOf(c) : 0;
                if (row.pcmFrames && t - start < 2) {
                    sample = t == start ? -7 : 7;
                }
                built.expected.push_back(sample);
            }
        }
        start += count;
    }
    return built;
}

StreamCase Row(std::string name, MicroTalkStreamHeader header, bool reducedBandwidth,
               bool pcmFrames) {
    StreamCase row;
    row.name = std::move(name);
    row.header = header;
    row.reducedBandwidth = reducedBandwidth;
    row.pcmFrames = pcmFrames;
    return row;
}

const std::vector<StreamCase> kStreams{
    Row("TenToOneVersion1ReducedBandwidth", Header(0x00, 1, 0x04, 1), true, false),
    Row("TenToOneCodec1Version0", OldestTenToOne(), true, false),
    Row("FiveToOneVersion3PcmRevision", Header(0x0A, 3, 0x16, 1), false, true),
    Row("Version2DesktopIsThePcmRevision", Header(0x00, 2, 0x04, 1), true, true),
    Row("Version2ConsoleIsNot", Header(0x07, 2, 0x16, 1), false, false),
    Row("StereoWithBigEndianFields", Header(0x09, 3, 0x04, 2), true, true),
    Row("SixChannels", Header(0x00, 1, 0x16, 6), false, false),
};

class MicroTalkStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(MicroTalkStreams, DecodeEveryChannelToItsEchoes) {
    const StreamCase& row = GetParam();
    const Built stream = Build(row);
    const MemoryDecode decoded = DecodeToWav(stream.bytes);
    ASSERT_EQ(decoded.result.problem.status, Status::Ok) << Describe(decoded.result.problem);
    const testsupport::ParsedWav wav = testsupport::ParseWav(decoded.wav);
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.channels, row.header.channels);
    EXPECT_EQ(wav.sampleRate, 22050u);
    EXPECT_EQ(wav.samples, testsupport::ToWavOrder(stream.expected, row.header.channels));
}

INSTANTIATE_TEST_SUITE_P(Layouts, MicroTalkStreams, ::testing::ValuesIn(kStreams),
                         [](const auto& row) { return row.param.name; });

// The encoder starts a fresh bit stream at the loop start (tag 0x86), here at the second block:
// its parameter header gives other gains, and nothing of the pitch before it carries on. The
// reset holds without a loop end (tag 0x87) too.
TEST(MicroTalkStreamLoops, LoopStartBeginsAFreshBitStream) {
    for (const bool withLoopEnd : {false, true}) {
        MicroTalkStreamHeader header = Header(0x00, 1, 0x04, 1);
        header.loopStart = 864;
        if (withLoopEnd) {
            header.loopEnd = 1727;
        }
        const RelpStream before{{.gainBase = 0}, false};
        const RelpStream after{{.gainBase = 3}, false};
        const Bytes bytes = testsupport::MicroTalkStreamBytes(
            header, {{864, {testsupport::RelpArea(BlockFrames(864, true, false), before, true, 1)}},
                     {864, {testsupport::RelpArea(BlockFrames(864, true, false), after, true)}}});
        std::vector<std::int16_t> expected(1728, 0);
        for (std::size_t t = 0; t < 864; t += kPeriod) {
            expected[t] = 16;
            expected[864 + t] = 64;
        }
        const MemoryDecode decoded = DecodeToWav(bytes);
        ASSERT_EQ(decoded.result.problem.status, Status::Ok) << Describe(decoded.result.problem);
        EXPECT_EQ(testsupport::ParseWav(decoded.wav).samples, expected) << withLoopEnd;
    }
}

// ---- Damaged and refused streams -----------------------------------------------------------

struct StreamDamageCase {
    std::string name;
    // Changes the areas of the three blocks (per block, per channel) or the header.
    std::function<void(MicroTalkStreamHeader&, std::vector<MicroTalkBlock>&)> damage;
    Status status;
    std::uint64_t frames;  // kept
};

void PrintTo(const StreamDamageCase& row, std::ostream* os) {
    *os << row.name;
}

const std::vector<StreamDamageCase> kDamage{
    {"BitsEndInsideAFrame",
     [](auto&, auto& blocks) { blocks[1].areas[1].resize(blocks[1].areas[1].size() - 4); },
     Status::FramesPastBlock, 864},
    {"LastAreaWithoutItsFlagByte", [](auto&, auto& blocks) { blocks[1].areas[1].clear(); },
     Status::FramesPastBlock, 864},
    {"CountNeedsMoreFramesThanTheBlockHolds", [](auto&, auto& blocks) { blocks[2].count = 1300; },
     Status::FramesPastBlock, 2160},
    {"PcmRunPastTheFrameEnd",
     [](auto& header, auto& blocks) {
         header = Header(0x0A, 3, 0x16, 2);
         for (std::size_t b = 0; b < blocks.size(); ++b) {
             for (auto& area : blocks[b].areas) {
                 const RelpStream stream{{}, true};
                 std::vector<RelpFrame> frames = BlockFrames(blocks[b].count, b == 0, true);
                 if (b == 2) {
                     frames[1].pcm = testsupport::PcmRun{400, {1, 2, 3}, 40};
                 }
                 area = testsupport::RelpArea(frames, stream, b == 0, b == 0 ? 1 : 0);
             }
         }
     },
     Status::PcmRunOutsideFrame, 2160},
    {"Version0WithTwoChannels",
     [](auto& header, auto&) {
         header = OldestTenToOne();
         header.channels = 2;
     },
     Status::MonoOnlyInVersion0, 0},
};

class MicroTalkStreamDamage : public ::testing::TestWithParam<StreamDamageCase> {};

TEST_P(MicroTalkStreamDamage, KeepsWhatDecodedBeforeIt) {
    const StreamDamageCase& row = GetParam();
    MicroTalkStreamHeader header = Header(0x00, 1, 0x04, 2);
    std::vector<MicroTalkBlock> blocks;
    for (std::size_t b = 0; b < kCounts.size(); ++b) {
        const Bytes area = testsupport::RelpArea(BlockFrames(kCounts[b], b == 0, false),
                                                 RelpStream{}, b == 0, b == 0 ? 1 : 0);
        blocks.push_back({kCounts[b], {area, area}});
    }
    row.damage(header, blocks);
    const MemoryDecode decoded = DecodeToWav(testsupport::MicroTalkStreamBytes(header, blocks));
    EXPECT_EQ(decoded.result.problem.status, row.status) << Describe(decoded.result.problem);
    EXPECT_EQ(decoded.result.frames, row.frames);
}

INSTANTIATE_TEST_SUITE_P(Streams, MicroTalkStreamDamage, ::testing::ValuesIn(kDamage),
                         [](const auto& row) { return row.param.name; });

TEST(MicroTalkStreamDamage, Version0WithMoreChannelsSaysWhy) {
    MicroTalkStreamHeader header = OldestTenToOne();
    header.channels = 2;
    const MemoryDecode decoded = DecodeToWav(testsupport::MicroTalkStreamBytes(header, {}));
    EXPECT_EQ(Describe(decoded.result.problem),
              "codec 0x04 (MicroTalk 10:1) is decoded only in mono in streams of header version 0 "
              "(this one has 2 channels)");
    EXPECT_TRUE(decoded.wav.empty());
}

// Cut at every length past the header, a stream keeps a growing prefix of its full decode, in
// whole blocks, and never fails outright.
TEST(MicroTalkStreamDamage, EveryCutKeepsWholeBlocksOfTheFullDecode) {
    for (const StreamCase& row : {kStreams[2], kStreams[5]}) {
        const Built stream = Build(row);
        const std::size_t headerBytes = testsupport::MicroTalkHeaderBlock(row.header).size();
        std::uint64_t previous = 0;
        for (std::size_t length = headerBytes; length <= stream.bytes.size(); ++length) {
            const Bytes cut(stream.bytes.begin(),
                            stream.bytes.begin() + static_cast<std::ptrdiff_t>(length));
            const MemoryDecode decoded = DecodeToWav(cut);
            const Status status = decoded.result.problem.status;
            ASSERT_TRUE(status == Status::Ok || IsCut(status)) << row.name << " at " << length;
            const std::uint64_t frames = decoded.result.frames;
            ASSERT_TRUE(frames == 0 || frames == 864 || frames == 2160 || frames == 2864)
                << row.name << " at " << length << ": " << frames;
            ASSERT_GE(frames, previous);
            previous = frames;
            if (decoded.result.KeepOutput()) {
                const auto kept = testsupport::ParseWav(decoded.wav).samples;
                ASSERT_TRUE(std::equal(kept.begin(), kept.end(), stream.expected.begin()));
            }
        }
        EXPECT_EQ(previous, 2864u);
    }
}

}  // namespace
}  // namespace sx
