/*
 * Turns the header's optional loop fields into a LoopCheck, sizes the output of a looped stream
 * from the loop options, and supplies the gains and scaled samples of the closing fade. PlanLoop
 * works from the points CheckLoop accepts, and PlannedLength needs the decoded length only for
 * Ending plans. ParseLoopNumber and LoopNumberText carry the option numbers to and from text.
 */
#include "sx/Loop.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace sx {
namespace {

// The loop end tag's value that says "no loop", as an exclusive end.
constexpr std::uint64_t kNoLoopEnd = 0x100000000ULL;

}  // namespace

LoopCheck CheckLoop(const StreamInfo& info) {
    LoopCheck check;
    // An end tag of 0xFFFFFFFF becomes 2^32 once made exclusive, and means no loop.
    if (!info.loopEndExclusive || *info.loopEndExclusive == kNoLoopEnd) {
        return check;
    }
    check.points = LoopPoints{info.loopStart.value_or(0), *info.loopEndExclusive};
    // E.g. a start of 10 with an end tag of 9 (exclusive 10) is ignored: "the loop start 10 is
    // after the loop end 9".
    if (check.points.start >= check.points.end) {
        check.kind = LoopCheck::Kind::Ignored;
        check.reason = "the loop start " + std::to_string(check.points.start) +
                       " is after the loop end " + std::to_string(check.points.end - 1);
        return check;
    }
    // Without a header total, the end is checked later against the decoded length.
    if (!info.totalSamples) {
        check.kind = LoopCheck::Kind::Unchecked;
        return check;
    }
    // The end is exclusive, so a loop may end at the last sample: an end equal to the total
    // passes.
    if (check.points.end > *info.totalSamples) {
        check.kind = LoopCheck::Kind::Ignored;
        check.reason = LoopEndPastText(check.points, *info.totalSamples);
        return check;
    }
    check.kind = LoopCheck::Kind::Loop;
    return check;
}

std::string LoopEndPastText(const LoopPoints& loop, std::uint64_t length) {
    const std::string end = "the loop end " + std::to_string(loop.end - 1);
    // A zero length would make length - 1 wrap, so it gets its own wording.
    if (length == 0) {
        return end + " is past the end of the stream, which has no samples";
    }
    return end + " is past the last sample " + std::to_string(length - 1);
}

std::optional<double> ParseLoopNumber(std::string_view text) {
    const std::size_t digits = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }));
    const std::size_t points = static_cast<std::size_t>(std::count(text.begin(), text.end(), '.'));
    // Counting digits and points first rejects signs, exponents, spaces and a bare point before
    // from_chars sees the text.
    if (digits == 0 || points > 1 || digits + points != text.size()) {
        return std::nullopt;
    }
    double value = 0;
    const auto [stop, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // Leftover text or a value out of double's range is refused.
    if (error != std::errc() || stop != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string LoopNumberText(double value) {
    char text[64];
    const auto [stop, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    // Gives an empty string when the fixed form does not fit in 64 characters.
    return error == std::errc() ? std::string(text, stop) : std::string();
}

LoopPlan PlanLoop(const LoopOptions& options, const LoopPoints& loop, std::uint32_t rate) {
    LoopPlan plan;
    plan.mode = options.mode;
    plan.loop = loop;
    const double length = static_cast<double>(loop.end - loop.start);
    // E.g. start 1000, end 5000, N = 2.5, F = 10 at 48000 Hz: body = 11000, fade = 480000, total =
    // 491000, and a delay of 1.5 s moves body to 83000.
    if (options.mode == LoopMode::Repeat) {
        // Each step truncated toward zero on the running whole number of frames.
        double body = std::trunc(static_cast<double>(loop.start) + length * options.loops);
        if (options.fadeDelaySeconds != 0) {
            body = std::trunc(body + options.fadeDelaySeconds * rate);
        }
        const double fade = std::trunc(options.fadeSeconds * rate);
        plan.fadeStart = static_cast<std::uint64_t>(body);
        plan.total = plan.fadeStart + static_cast<std::uint64_t>(fade);
    } else if (options.mode == LoopMode::Ending) {
        // A fractional N is truncated, so 2.9 plays the body twice.
        plan.plays = static_cast<std::uint64_t>(std::trunc(options.loops));
    }
    return plan;
}

std::optional<std::uint64_t> PlannedLength(const LoopPlan& plan,
                                           std::optional<std::uint64_t> length) {
    switch (plan.mode) {
        case LoopMode::Repeat:
            return plan.total;
        case LoopMode::Ending:
            if (!length) {
                return std::nullopt;
            }
            // E.g. loop [100, 300), 2 plays and 500 frames: 100 + 200 * 2 + (500 - 300) = 700.
            return plan.loop.start + (plan.loop.end - plan.loop.start) * plan.plays +
                   (*length - std::min(*length, plan.loop.end));
        case LoopMode::Once:
        case LoopMode::KeepPoints:
            break;
    }
    return length;
}

// A zero-frame fade gets a step of 0 instead of dividing by zero.
FadeGain::FadeGain(std::uint64_t frames)
    : frames_(frames),
      // 1 / frames rounded once to single precision: the long double quotient carries enough
      // bits that rounding it again cannot land elsewhere.
      step_(frames == 0 ? 0.0f : static_cast<float>(1.0L / static_cast<long double>(frames))) {}

float FadeGain::At(std::uint64_t k) const {
    // The product of a whole number below 2^40 and a 24-bit mantissa is exact in a long double's
    // 64 bits, so it is rounded to single precision once.
    return static_cast<float>(static_cast<long double>(frames_ - k) *
                              static_cast<long double>(step_));
}

std::int16_t Faded(std::int16_t sample, float gain) {
    const float product = static_cast<float>(sample) * gain;
    // Clamping in float keeps the conversion to 16 bits defined.
    const float clamped = std::clamp(product, -32768.0f, 32767.0f);
    return static_cast<std::int16_t>(clamped);  // truncates toward zero
}

}  // namespace sx
