#pragma once

// Looped streams: the loop that a stream's header names, and the output that the loop options
// make of it.
//
//     const LoopCheck check = CheckLoop(info);          // the header's loop, or why there is none
//     if (check.kind == LoopCheck::Kind::Loop) {
//         const LoopPlan plan = PlanLoop(options, check.points, info.sampleRate);
//         // the output holds PlannedLength(plan, length) frames
//     }
//
// A loop plays the frames [start, end) again and again: output frame i is decoded frame i while
// i < end, then frame start + ((i - end) mod (end - start)).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sx/AudioWriter.h"
#include "sx/StreamInfo.h"

namespace sx {

// What the header's loop tags (loop start 0x86, inclusive loop end 0x87) amount to.
struct LoopCheck {
    enum class Kind {
        // No loop end tag, or the end tag's value 0xFFFFFFFF, which says "no loop".
        None,
        // A loop that lies inside the stream's length.
        Loop,
        // A loop whose end cannot be checked yet: the header gives no total, so the stream's
        // length is the sum of its blocks' counts, known once they are decoded.
        Unchecked,
        // Tags that name no loop inside the stream; `reason` says why.
        Ignored,
    };
    Kind kind = Kind::None;
    LoopPoints points;   // Loop and Unchecked
    std::string reason;  // Ignored: the end of "loop points ignored: <reason>"
};

LoopCheck CheckLoop(const StreamInfo& info);

// The reason for a loop whose end lies past the stream's `length` frames.
std::string LoopEndPastText(const LoopPoints& loop, std::uint64_t length);

// What the converter makes of a looped stream. A stream without a usable loop is written once
// whatever the mode.
enum class LoopMode {
    Once,        // the stream once, as without any loop option
    Repeat,      // the loop body N times, then a fade while the looping goes on
    Ending,      // the loop body trunc(N) times, then the rest of the stream; no fade
    KeepPoints,  // the stream once, with its loop named in the file
};

inline constexpr double kDefaultLoops = 2;
inline constexpr double kDefaultFadeSeconds = 10;
inline constexpr double kMostLoops = 1000;
inline constexpr double kMostFadeSeconds = 3600;

struct LoopOptions {
    LoopMode mode = LoopMode::Once;
    double loops = kDefaultLoops;              // N: above 0, at most kMostLoops
    double fadeSeconds = kDefaultFadeSeconds;  // 0 to kMostFadeSeconds
    double fadeDelaySeconds = 0;               // 0 to kMostFadeSeconds
};

// A number of the loop options: decimal digits with at most one point ("2", "2.5", ".5"), no
// sign, exponent or other text; nothing when the text is not such a number.
std::optional<double> ParseLoopNumber(std::string_view text);

// The text that gives the number back exactly through ParseLoopNumber.
std::string LoopNumberText(double value);

// The output of a looped stream.
struct LoopPlan {
    LoopMode mode = LoopMode::Once;
    LoopPoints loop;
    // Repeat: the output's length in frames, and the frame at which the fade begins (it runs to
    // the end).
    std::uint64_t total = 0;
    std::uint64_t fadeStart = 0;
    // Ending: how many times the loop body plays.
    std::uint64_t plays = 0;
};

// The plan for a stream whose loop is `loop`, at `rate` frames per second:
//   Repeat: body = trunc(start + (end - start) * N); with a delay D, body = trunc(body + D * rate);
//           fade = trunc(F * rate); total = body + fade; the fade begins at body.
//   Ending: plays = trunc(N).
// Once and KeepPoints write the stream as it is.
LoopPlan PlanLoop(const LoopOptions& options, const LoopPoints& loop, std::uint32_t rate);

// The output's length for a stream of `length` frames; nothing for a plan whose length the
// stream's length decides when it is not known.
std::optional<std::uint64_t> PlannedLength(const LoopPlan& plan,
                                           std::optional<std::uint64_t> length);

// The gains of a linear fade of `frames` frames: frame k (0 to frames - 1) of the fade gets
// float32((frames - k) * float32(1 / frames)), each product rounded once to single precision.
class FadeGain {
  public:
    explicit FadeGain(std::uint64_t frames);
    float At(std::uint64_t k) const;

  private:
    std::uint64_t frames_;
    float step_;
};

// A sample times a gain, the product rounded to single precision and truncated toward zero.
std::int16_t Faded(std::int16_t sample, float gain);

}  // namespace sx
