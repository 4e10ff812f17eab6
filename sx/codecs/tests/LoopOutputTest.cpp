// Looped output, for every codec family and every placement of the loop: the repeats hold
// exactly the frames of the one-pass decode (also when the loop starts inside a block or a
// frame, and with loop blocks in the stream), the lengths follow the rules, the fade scales
// each frame as the rules say, the ending follows the repeats, and a WAV file that keeps the
// loop points names them in its sampler chunk. Loop points that name no loop inside the stream
// give the one-pass output, with the reason when they are bad.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sx/codecs/Decoder.h"
#include "sx/program/SpillFile.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/sx/FamilyStreams.h"
#include "tests/support/sx/FlacReader.h"
#include "tests/support/sx/StreamBuilder.h"

namespace sx {
namespace {

using testsupport::Family;
using testsupport::FamilyRecipe;

constexpr int kChannels = 2;
constexpr std::uint32_t kRate = 22050;

// Blocks whose lengths differ, and that stop inside a frame where the family allows it.
FamilyRecipe RecipeOf(Family family) {
    FamilyRecipe recipe;
    recipe.family = family;
    recipe.channels = kChannels;
    recipe.sampleRate = kRate;
    if (family == Family::Mpeg) {
        recipe.blockCounts = {2, 2, 2, 2};  // frames
    } else if (family == Family::MicroTalk) {
        recipe.blockCounts = {864, 864, 1296, 700};
    } else {
        recipe.blockCounts = {1008, 756, 1204, 1008};
    }
    return recipe;
}

// Where each block starts, and the stream's length.
struct Geometry {
    std::vector<std::uint32_t> starts;
    std::uint32_t total = 0;
};

Geometry GeometryOf(const FamilyRecipe& recipe) {
    Geometry geometry;
    for (std::size_t b = 0; b < recipe.blockCounts.size(); ++b) {
        geometry.starts.push_back(geometry.total);
        geometry.total += recipe.family == Family::Mpeg
                              ? recipe.blockCounts[b] * 1152 - (b == 0 ? 481 : 0)
                              : recipe.blockCounts[b];
    }
    return geometry;
}

enum class Expect { Loop, NoLoop, Ignored };

struct Placement {
    std::string name;
    // Sets the loop tags (and what else the placement needs) on the recipe; returns the reason
    // the converter gives when it ignores them.
    std::function<std::string(FamilyRecipe&, const Geometry&)> arrange;
    Expect expect;
};

void PrintTo(const Placement& row, std::ostream* os) {
    *os << row.name;
}

std::string Number(std::uint64_t value) {
    return std::to_string(value);
}

const std::vector<Placement> kPlacements{
    {"LoopAtZero",
     [](FamilyRecipe& r, const Geometry& g) {
         r.loopStart = 0;
         r.loopEnd = g.starts[2] + 99;
         return std::string();
     },
     Expect::Loop},
    {"StartInsideABlockAndAFrame",
     [](FamilyRecipe& r, const Geometry& g) {
         r.loopStart = g.starts[1] + 13;
         r.loopEnd = g.starts[3] + 6;
         return std::string();
     },
     Expect::Loop},
    {"EndOnTheLastSample",
     [](FamilyRecipe& r, const Geometry& g) {
         r.loopStart = g.starts[1] + 13;
         r.loopEnd = g.total - 1;
         return std::string();
     },
     Expect::Loop},
    {"TailAfterTheLoop",
     [](FamilyRecipe& r, const Geometry& g) {
         r.loopStart = 300;
         r.loopEnd = g.starts[2] + 49;
         return std::string();
     },
     Expect::Loop},
    {"BlockEdgesWithLoopBlocks",
     [](FamilyRecipe& r, const Geometry& g) {
         r.loopStart = g.starts[1];
         r.loopEnd = g.starts[3] - 1;
         r.loopBlocksAt = {g.starts[1], g.starts[3]};
         return std::string();
     },
     Expect::Loop},
    {"OneSampleAtZero",
     [](FamilyRecipe& r, const Geometry&) {
         r.loopStart = 0;
         r.loopEnd = 0;
         return std::string();
     },
     Expect::Loop},
    {"StartEqualsEnd",
     [](FamilyRecipe& r, const Geometry& g) {
         r.loopStart = g.starts[1] + 5;
         r.loopEnd = g.starts[1] + 5;
         return std::string();
     },
     Expect::Loop},
    {"NoTotalLoopInside",
     [](FamilyRecipe& r, const Geometry& g) {
         r.writeTotal = false;
         r.loopStart = g.starts[1] + 13;
         r.loopEnd = g.starts[3] + 6;
         return std::string();
     },
     Expect::Loop},
    {"StartOnly",
     [](FamilyRecipe& r, const Geometry& g) {
         r.loopStart = g.starts[1];
         return std::string();
     },
     Expect::NoLoop},
    {"EndTagSaysNoLoop",
     [](FamilyRecipe& r, const Geometry&) {
         r.loopStart = 100;
         r.loopEnd = 0xFFFFFFFF;
         return std::string();
     },
     Expect::NoLoop},
    {"EndBeforeStart",
     [](FamilyRecipe& r, const Geometry& g) {
         r.loopStart = g.starts[2];
         r.loopEnd = g.starts[1];
         return "the loop start " + Number(g.starts[2]) + " is after the loop end " +
                Number(g.starts[1]);
     },
     Expect::Ignored},
    {"PastTheEnd",
     [](FamilyRecipe& r, const Geometry& g) {
         r.loopStart = 100;
         r.loopEnd = g.total;
         return "the loop end " + Number(g.total) + " is past the last sample " +
                Number(g.total - 1);
     },
     Expect::Ignored},
    {"NoTotalPastTheBlocks",
     [](FamilyRecipe& r, const Geometry& g) {
         r.writeTotal = false;
         r.loopStart = 100;
         r.loopEnd = g.total + 500;
         return "the loop end " + Number(g.total + 500) + " is past the last sample " +
                Number(g.total - 1);
     },
     Expect::Ignored},
};

// ---- What the output must be, from the one-pass decode ----------------------------------------

std::vector<std::int16_t> Frame(const std::vector<std::int16_t>& samples, std::uint64_t frame) {
    const auto at = samples.begin() + static_cast<std::ptrdiff_t>(frame * kChannels);
    return {at, at + kChannels};
}

// The gain of frame k of a fade of `fade` frames, as the rules state it.
float Gain(std::uint64_t fade, std::uint64_t k) {
    const float step = static_cast<float>(1.0 / static_cast<double>(fade));
    return static_cast<float>(static_cast<double>(fade - k) * static_cast<double>(step));
}

// Output frame i plays decoded frame i before the loop end, then the loop over and over; from
// fadeStart on it fades out to the total.
std::vector<std::int16_t> Repeated(const std::vector<std::int16_t>& once, LoopPoints loop,
                                   std::uint64_t fadeStart, std::uint64_t total) {
    std::vector<std::int16_t> out;
    const std::uint64_t length = loop.end - loop.start;
    for (std::uint64_t i = 0; i < total; ++i) {
        const std::uint64_t source = i < loop.end ? i : loop.start + (i - loop.end) % length;
        for (std::int16_t sample : Frame(once, source)) {
            if (i >= fadeStart) {
                const float product =
                    static_cast<float>(sample) * Gain(total - fadeStart, i - fadeStart);
                sample = static_cast<std::int16_t>(std::trunc(product));
            }
            out.push_back(sample);
        }
    }
    return out;
}

// The stream up to the loop start, the loop `plays` times, then the rest after the loop end.
std::vector<std::int16_t> WithEnding(const std::vector<std::int16_t>& once, LoopPoints loop,
                                     std::uint64_t plays) {
    const auto at = [&](std::uint64_t frame) {
        return once.begin() + static_cast<std::ptrdiff_t>(frame * kChannels);
    };
    std::vector<std::int16_t> out(at(0), at(loop.start));
    for (std::uint64_t play = 0; play < plays; ++play) {
        out.insert(out.end(), at(loop.start), at(loop.end));
    }
    out.insert(out.end(), at(loop.end), once.end());
    return out;
}

struct SamplerChunk {
    bool present = false;
    std::uint32_t start = 0;
    std::uint32_t end = 0;  // inclusive
};

// The loop of a WAV file's sampler chunk, found by walking its chunks.
SamplerChunk SamplerOf(const std::vector<std::uint8_t>& wav) {
    auto u32 = [&](std::size_t at) {
        return std::uint32_t{wav[at]} | (std::uint32_t{wav[at + 1]} << 8) |
               (std::uint32_t{wav[at + 2]} << 16) | (std::uint32_t{wav[at + 3]} << 24);
    };
    for (std::size_t at = 12; at + 8 <= wav.size(); at += 8 + u32(at + 4)) {
        if (std::memcmp(&wav[at], "smpl", 4) == 0 && u32(at + 4) >= 60) {
            return {true, u32(at + 8 + 44), u32(at + 8 + 48)};
        }
    }
    return {};
}

OutputOptions WithLoop(LoopMode mode, double loops, double fade = 0, double delay = 0,
                       OutputFormat format = OutputFormat::Wav) {
    OutputOptions options;
    options.format = format;
    options.loop = LoopOptions{mode, loops, fade, delay};
    return options;
}

// ---- The table ---------------------------------------------------------------------------------

using LoopCase = std::tuple<Family, Placement>;

class LoopedOutput : public ::testing::TestWithParam<LoopCase> {};

TEST_P(LoopedOutput, PlaysTheOnePassFramesAsTheRulesSay) {
    const auto& [family, placement] = GetParam();
    FamilyRecipe recipe = RecipeOf(family);
    const Geometry geometry = GeometryOf(recipe);
    const std::string reason = placement.arrange(recipe, geometry);
    const std::vector<std::uint8_t> stream = testsupport::BuildFamilyStream(recipe);

    // The one pass, without any option: no note, whatever the loop tags say.
    const MemoryDecode plain = DecodeToWav(stream);
    ASSERT_EQ(plain.result.problem.status, Status::Ok) << Describe(plain.result.problem);
    EXPECT_EQ(plain.result.loopIgnored, "");
    const std::vector<std::int16_t> once = testsupport::ParseWav(plain.wav).samples;
    ASSERT_EQ(once.size(), std::size_t{geometry.total} * kChannels);

    const bool loops = placement.expect == Expect::Loop;
    const LoopPoints loop{recipe.loopStart.value_or(0), std::uint64_t{*recipe.loopEnd} + 1};
    // Two loops with a delay and a fade of a few hundred frames; three plays and the ending.
    const OutputOptions repeat = WithLoop(LoopMode::Repeat, 2, 0.03, 0.01);
    const std::uint64_t fadeStart = loop.start + 2 * (loop.end - loop.start) + 220;
    const std::uint64_t total = fadeStart + 661;
    const OutputOptions ending = WithLoop(LoopMode::Ending, 3.7);

    const MemoryOutput repeated = DecodeToMemory(stream, repeat);
    ASSERT_EQ(repeated.result.problem.status, Status::Ok) << Describe(repeated.result.problem);
    EXPECT_EQ(repeated.result.loopIgnored, reason);
    const std::vector<std::int16_t> repeatedSamples = testsupport::ParseWav(repeated.bytes).samples;
    if (loops) {
        ASSERT_EQ(repeatedSamples.size(), total * kChannels);
        // The seam: after the loop end comes the loop start.
        EXPECT_EQ(Frame(repeatedSamples, loop.end), Frame(once, loop.start));
        EXPECT_EQ(repeatedSamples, Repeated(once, loop, fadeStart, total));
    } else {
        EXPECT_EQ(repeatedSamples, once);
    }

    // The same looped output as a FLAC file, which names no loop: it has none.
    const MemoryOutput flac =
        DecodeToMemory(stream, WithLoop(LoopMode::Repeat, 2, 0.03, 0.01, OutputFormat::Flac));
    const testsupport::ParsedFlac f = testsupport::ReadFlac(flac.bytes);
    ASSERT_TRUE(f.valid) << f.error;
    EXPECT_EQ(f.samples, repeatedSamples);
    EXPECT_EQ(f.Comment("LOOPSTART"), std::nullopt);

    const MemoryOutput ended = DecodeToMemory(stream, ending);
    ASSERT_EQ(ended.result.problem.status, Status::Ok) << Describe(ended.result.problem);
    EXPECT_EQ(ended.result.loopIgnored, reason);
    EXPECT_EQ(testsupport::ParseWav(ended.bytes).samples, loops ? WithEnding(once, loop, 3) : once);

    // The stream once with its loop points in a sampler chunk.
    const MemoryOutput kept = DecodeToMemory(stream, WithLoop(LoopMode::KeepPoints, 2));
    ASSERT_EQ(kept.result.problem.status, Status::Ok) << Describe(kept.result.problem);
    EXPECT_EQ(kept.result.loopIgnored, reason);
    EXPECT_EQ(testsupport::ParseWav(kept.bytes).samples, once);
    const SamplerChunk sampler = SamplerOf(kept.bytes);
    EXPECT_EQ(sampler.present, loops);
    if (loops) {
        EXPECT_EQ(sampler.start, loop.start);
        EXPECT_EQ(sampler.end, loop.end - 1);
    }
}

std::vector<LoopCase> LoopCases() {
    std::vector<LoopCase> cases;
    for (const Family family : {Family::Pcm, Family::Adpcm, Family::Ima, Family::PsAdpcm,
                                Family::Mpeg, Family::MicroTalk}) {
        for (const Placement& placement : kPlacements) {
            cases.emplace_back(family, placement);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(FamiliesAndPlacements, LoopedOutput, ::testing::ValuesIn(LoopCases()),
                         [](const auto& row) {
                             return testsupport::FamilyName(std::get<0>(row.param)) +
                                    std::get<1>(row.param).name;
                         });

// ---- The sampler chunk, the store of the loop body, lengths past a format ----------------------

TEST(LoopPointsInTheFile, TheSamplerChunkHoldsTheseBytes) {
    FamilyRecipe recipe = RecipeOf(Family::Pcm);
    recipe.loopStart = 1021;
    recipe.loopEnd = 2999;
    std::vector<std::uint8_t> stream = testsupport::BuildFamilyStream(recipe);
    const MemoryOutput kept = DecodeToMemory(stream, WithLoop(LoopMode::KeepPoints, 2));
    ASSERT_EQ(kept.result.problem.status, Status::Ok);
    // After the 12-byte RIFF header and the 24-byte plain "fmt " chunk.
    const std::vector<std::uint8_t> chunk(kept.bytes.begin() + 36, kept.bytes.begin() + 36 + 68);
    const std::vector<std::uint8_t> expected{
        's',  'm',  'p', 'l', 60, 0, 0, 0,              //
        0,    0,    0,   0,                             // manufacturer
        0,    0,    0,   0,                             // product
        0x27, 0xB1, 0,   0,                             // 45351 ns a sample at 22050 Hz
        60,   0,    0,   0,                             // MIDI unity note
        0,    0,    0,   0,   0,  0, 0, 0, 0, 0, 0, 0,  // pitch fraction, SMPTE format and offset
        1,    0,    0,   0,                             // one loop
        0,    0,    0,   0,                             // no sampler data
        0,    0,    0,   0,   0,  0, 0, 0,              // cue point 0, forward
        0xFD, 0x03, 0,   0,                             // start 1021
        0xB7, 0x0B, 0,   0,                             // end 2999, inclusive
        0,    0,    0,   0,   0,  0, 0, 0,              // fraction, endless
    };
    EXPECT_EQ(chunk, expected);
    EXPECT_EQ(std::string(kept.bytes.begin() + 104, kept.bytes.begin() + 108), "data");

    // A stream cut before the loop end keeps its samples, but the chunk names no loop any more:
    // it becomes filler of the same size.
    stream.resize(stream.size() - 2000);
    const MemoryOutput cut = DecodeToMemory(stream, WithLoop(LoopMode::KeepPoints, 2));
    ASSERT_TRUE(IsCut(cut.result.problem.status)) << Describe(cut.result.problem);
    EXPECT_EQ(std::string(cut.bytes.begin() + 36, cut.bytes.begin() + 40), "JUNK");
    EXPECT_EQ(std::vector<std::uint8_t>(cut.bytes.begin() + 40, cut.bytes.begin() + 44),
              (std::vector<std::uint8_t>{60, 0, 0, 0}));
    EXPECT_FALSE(SamplerOf(cut.bytes).present);
    EXPECT_EQ(cut.result.loopIgnored,
              "the loop end 2999 is past the last sample " + Number(cut.result.decodedFrames - 1));
    EXPECT_TRUE(testsupport::ParseWav(cut.bytes).valid);
}

// A store that fails after taking `room` samples.
class FailingStore : public FrameStore {
  public:
    explicit FailingStore(std::size_t room) : room_(room) {}
    bool Append(const std::int16_t* samples, std::size_t count) override {
        if (count > room_) {
            return false;
        }
        room_ -= count;
        return memory_.Append(samples, count);
    }
    bool Read(std::uint64_t at, std::int16_t* out, std::size_t count) override {
        return memory_.Read(at, out, count);
    }

  private:
    std::size_t room_;
    MemoryFrameStore memory_;
};

TEST(LoopBodyStore, ALongBodyGoesToAFileWithTheSameOutputAndAFailedStoreKeepsNothing) {
    FamilyRecipe recipe = RecipeOf(Family::Adpcm);
    recipe.loopStart = 1021;
    recipe.loopEnd = 3000;
    const std::vector<std::uint8_t> stream = testsupport::BuildFamilyStream(recipe);
    const testsupport::ScratchDirectory scratch;
    for (const OutputOptions& options :
         {WithLoop(LoopMode::Repeat, 3.5, 0.05, 0.02), WithLoop(LoopMode::Ending, 4)}) {
        const MemoryOutput inMemory = DecodeToMemory(stream, options);
        ASSERT_EQ(inMemory.result.problem.status, Status::Ok);

        OutputOptions spilled = options;
        spilled.bodyMemoryBytes = 100;  // far less than the body
        std::string error;
        int files = 0;
        spilled.spill = [&]() -> std::unique_ptr<FrameStore> {
            ++files;
            return std::make_unique<SpillFile>(scratch.Path(), error);
        };
        const MemoryOutput throughAFile = DecodeToMemory(stream, spilled);
        EXPECT_EQ(files, 1);
        EXPECT_EQ(error, "");
        EXPECT_EQ(throughAFile.bytes, inMemory.bytes);
        EXPECT_EQ(testsupport::DirectoryEntries(scratch.Path()), std::vector<std::string>{});

        // No store at all, and one that fails half way: nothing usable is written.
        spilled.spill = []() -> std::unique_ptr<FrameStore> { return nullptr; };
        EXPECT_EQ(DecodeToMemory(stream, spilled).result.problem.status, Status::LoopStoreFailed);
        spilled.spill = []() -> std::unique_ptr<FrameStore> {
            return std::make_unique<FailingStore>(1000);
        };
        const MemoryOutput failed = DecodeToMemory(stream, spilled);
        EXPECT_EQ(failed.result.problem.status, Status::LoopStoreFailed);
        EXPECT_TRUE(failed.bytes.empty());
    }
}

TEST(LoopLengths, AnOutputLongerThanItsFormatHoldsIsRefusedBeforeAnythingIsWritten) {
    // A header that claims nearly 2^32 samples with a loop over all of them, 1000 times.
    testsupport::StreamRecipe claim;
    claim.kind = testsupport::StreamKind::Pcm16LePlanarTable;
    claim.channels = kChannels;
    claim.blockCounts = {1008};
    claim.sampleRate = kRate;
    claim.totalOverride = 4000000001u;
    claim.loopStart = 0;
    claim.loopEnd = 4000000000u;
    const std::vector<std::uint8_t> stream = testsupport::EncodeStream(claim).bytes;
    for (const OutputFormat format : {OutputFormat::Wav, OutputFormat::Flac}) {
        const MemoryOutput out =
            DecodeToMemory(stream, WithLoop(LoopMode::Repeat, 1000, 10, 0, format));
        EXPECT_EQ(out.result.problem.status, Status::LoopedOutputTooLong);
        EXPECT_EQ(out.result.problem.value, 4000000001000ULL + 10 * kRate);
        EXPECT_TRUE(out.bytes.empty());
    }
}

}  // namespace
}  // namespace sx
