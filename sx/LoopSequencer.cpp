/*
 * Routes decoded frames through the loop plan. Take splits each incoming run at the loop start and
 * the loop end: frames outside the loop go to the writer through Emit, and the loop body is copied
 * into the store. When the running count reaches the loop end, OnLoopEnd replays the body from the
 * store through Replay, once per extra play or until the output's total. End writes out a body
 * that was held back when the stream stops short of the loop end. Emit cuts each write to the
 * writer's room and, in Repeat, to plan.total, and hands frames from plan.fadeStart on to
 * EmitFaded. Fail keeps the first problem, and once one is kept Wanted returns 0.
 */
#include "sx/LoopSequencer.h"

#include <algorithm>
#include <limits>

namespace sx {
namespace {

// Frames read back from the store, or faded, per piece.
constexpr std::uint64_t kPieceFrames = 16384;

bool Repeats(LoopMode mode) {
    return mode == LoopMode::Repeat || mode == LoopMode::Ending;
}

}  // namespace

// fade_ gets the fade's length, the frames from fadeStart to total, or 0 when fadeStart is at or
// past total; total 10000 and fadeStart 8000 give 2000.
LoopSequencer::LoopSequencer(AudioWriter& writer, const LoopPlan& plan, FrameStore* store,
                             bool confirmed, std::uint32_t channels)
    : writer_(writer),
      plan_(plan),
      store_(store),
      confirmed_(confirmed),
      channels_(channels),
      fade_(plan.total - std::min(plan.total, plan.fadeStart)) {
    if (!Repeats(plan_.mode)) {
        plan_.mode = LoopMode::Once;  // the loop, if any, is only named in the file
    }
}

bool LoopSequencer::NeedsStore(const LoopPlan& plan, bool confirmed) {
    switch (plan.mode) {
        case LoopMode::Repeat:
            // Repeat needs the store to hold back an unconfirmed body, or to replay the body when
            // the output runs past the loop end; a confirmed loop whose end is the output's end
            // needs none.
            return !confirmed || plan.total > plan.loop.end;
        case LoopMode::Ending:
            // Ending replays the body plays - 1 times after its first pass, so a confirmed loop
            // played once needs no store.
            return !confirmed || plan.plays > 1;
        case LoopMode::Once:
        case LoopMode::KeepPoints:
            break;
    }
    return false;
}

bool LoopSequencer::Capped() const {
    return writer_.FramesWritten() >= writer_.MaxFrames();
}

std::uint64_t LoopSequencer::Wanted() const {
    if (Capped() || failure_.status != Status::Ok) {
        return 0;
    }
    switch (plan_.mode) {
        case LoopMode::Repeat: {
            // Until the loop end, where the repeats come from the store; or only up to the
            // output's end when it comes first. A loop not yet confirmed must reach its end.
            const std::uint64_t need =
                confirmed_ ? std::min(plan_.loop.end, plan_.total) : plan_.loop.end;
            // In Repeat, Take drops frames past the loop end, because the repeats come from the
            // store, so Wanted never asks for them.
            return taken_ < need ? need - taken_ : 0;
        }
        case LoopMode::Ending:
            // Ending plays the whole stream after the loop, so it takes frames until the decoder
            // runs out; Emit still stops at the writer's room.
            return std::numeric_limits<std::uint64_t>::max();
        case LoopMode::Once:
        case LoopMode::KeepPoints:
            break;
    }
    return writer_.MaxFrames() - writer_.FramesWritten();
}

bool LoopSequencer::PlaysFirstPass() const {
    // Ending with plays == 0 skips the body entirely: Take never emits it and OnLoopEnd never
    // replays it.
    return plan_.mode != LoopMode::Ending || plan_.plays > 0;
}

bool LoopSequencer::Take(const std::int16_t* samples, std::size_t frames) {
    while (frames > 0 && failure_.status == Status::Ok) {
        std::uint64_t take = frames;
        bool ok = true;
        // Each pass handles one region: before the loop start, inside the body, or past the loop
        // end. take is cut so that a pass never crosses a boundary; taken_ 50, loop 100..300 and
        // 400 frames give pieces of 50, 200 and 150.
        if (plan_.mode == LoopMode::Once || taken_ < plan_.loop.start) {
            if (plan_.mode != LoopMode::Once) {
                take = std::min<std::uint64_t>(take, plan_.loop.start - taken_);
            }
            ok = Emit(samples, take);
        } else if (taken_ < plan_.loop.end) {
            take = std::min<std::uint64_t>(take, plan_.loop.end - taken_);
            // The body is stored before it is emitted so that OnLoopEnd can replay it; an
            // unconfirmed body is only stored here and written later by OnLoopEnd or End.
            if (store_ != nullptr && !store_->Append(samples, take * channels_)) {
                return Fail(Problem{Status::LoopStoreFailed});
            }
            if (confirmed_ && PlaysFirstPass()) {
                ok = Emit(samples, take);
            }
        } else if (plan_.mode == LoopMode::Ending) {
            ok = Emit(samples, take);  // the rest of the stream after the loop
        }
        if (!ok) {
            return false;
        }
        taken_ += take;
        samples += take * channels_;
        frames -= static_cast<std::size_t>(take);
        // Because take never crosses the loop end, taken_ lands on it exactly; loopEndReached_
        // makes OnLoopEnd run only once.
        if (plan_.mode != LoopMode::Once && taken_ == plan_.loop.end && !loopEndReached_ &&
            !OnLoopEnd()) {
            return false;
        }
    }
    return failure_.status == Status::Ok;
}

bool LoopSequencer::OnLoopEnd() {
    loopEndReached_ = true;
    const std::uint64_t length = plan_.loop.end - plan_.loop.start;
    if (!confirmed_) {
        confirmed_ = true;
        if (PlaysFirstPass() && !Replay(0, length)) {
            return false;
        }
    }
    if (plan_.mode == LoopMode::Ending) {
        // play starts at 1 because the first pass has already gone out; plays 3 gives two replays.
        for (std::uint64_t play = 1; play < plan_.plays; ++play) {
            if (!Replay(0, length)) {
                return false;
            }
        }
        return true;
    }
    // Repeat: the looping goes on until the output's end, under the delay and the fade.
    while (writer_.FramesWritten() < plan_.total) {
        const std::uint64_t at = writer_.FramesWritten();
        // With loop 100..300 and total 750, the pieces start at 300, 500 and 700, each at offset
        // 0, and the last one is cut to 50 frames.
        const std::uint64_t offset = (at - plan_.loop.end) % length;
        const std::uint64_t count = std::min(length - offset, plan_.total - at);
        if (!Replay(offset, count)) {
            return false;
        }
        // If the writer takes nothing, FramesWritten stays below total, and without this check the
        // loop would never end.
        if (writer_.FramesWritten() == at) {
            break;  // the writer is full
        }
    }
    return true;
}

bool LoopSequencer::End() {
    if (Repeats(plan_.mode) && !confirmed_ && taken_ > plan_.loop.start) {
        // The stream ended before the loop end: there is no loop, and what was held back goes
        // out as it is, like the rest of the stream.
        const std::uint64_t held = taken_ - plan_.loop.start;
        // Switching to Once before Replay keeps Emit from cutting these frames at total or fading
        // them.
        plan_.mode = LoopMode::Once;
        return Replay(0, held);
    }
    if (Repeats(plan_.mode) && !confirmed_) {
        plan_.mode = LoopMode::Once;
    }
    return failure_.status == Status::Ok;
}

bool LoopSequencer::Replay(std::uint64_t from, std::uint64_t frames) {
    scratch_.resize(static_cast<std::size_t>(std::min(frames, kPieceFrames)) * channels_);
    for (std::uint64_t done = 0; done < frames;) {
        const std::uint64_t piece = std::min(frames - done, kPieceFrames);
        // Store positions count samples, not frames, so the offset is multiplied by channels_.
        if (!store_->Read((from + done) * channels_, scratch_.data(),
                          static_cast<std::size_t>(piece) * channels_)) {
            return Fail(Problem{Status::LoopStoreFailed});
        }
        const std::uint64_t before = writer_.FramesWritten();
        if (!Emit(scratch_.data(), piece)) {
            return false;
        }
        // Emit writes fewer frames than given once the writer's room or the output's total is
        // reached; the rest of the replay is then dropped.
        if (writer_.FramesWritten() - before < piece) {
            break;  // the output is complete
        }
        done += piece;
    }
    return true;
}

bool LoopSequencer::Emit(const std::int16_t* samples, std::uint64_t frames) {
    const std::uint64_t at = writer_.FramesWritten();
    std::uint64_t room = writer_.MaxFrames() - std::min(at, writer_.MaxFrames());
    if (plan_.mode == LoopMode::Repeat) {
        room = std::min(room, plan_.total - std::min(at, plan_.total));
    }
    frames = std::min(frames, room);
    std::uint64_t plain = frames;
    // With fadeStart 1000, at 900 and 300 frames, 100 frames go out plain and 200 go out faded
    // from fade frame 0; at 1100, all 300 are faded from fade frame 100.
    if (plan_.mode == LoopMode::Repeat && at + frames > plan_.fadeStart) {
        plain = plan_.fadeStart > at ? plan_.fadeStart - at : 0;
    }
    if (plain > 0 && !writer_.Write(samples, static_cast<std::size_t>(plain))) {
        return Fail(writer_.Failure());
    }
    if (plain < frames) {
        return EmitFaded(samples + plain * channels_, frames - plain, at + plain - plan_.fadeStart);
    }
    return true;
}

bool LoopSequencer::EmitFaded(const std::int16_t* samples, std::uint64_t frames,
                              std::uint64_t fadeFrame) {
    // A buffer of its own: `samples` may lie in scratch_.
    std::vector<std::int16_t> faded(static_cast<std::size_t>(std::min(frames, kPieceFrames)) *
                                    channels_);
    for (std::uint64_t done = 0; done < frames;) {
        const std::uint64_t piece = std::min(frames - done, kPieceFrames);
        for (std::uint64_t f = 0; f < piece; ++f) {
            const float gain = fade_.At(fadeFrame + done + f);
            for (std::size_t ch = 0; ch < channels_; ++ch) {
                const std::size_t i = static_cast<std::size_t>(f) * channels_ + ch;
                faded[i] = Faded(samples[(done * channels_) + i], gain);
            }
        }
        if (!writer_.Write(faded.data(), static_cast<std::size_t>(piece))) {
            return Fail(writer_.Failure());
        }
        done += piece;
    }
    return true;
}

bool LoopSequencer::Fail(Problem problem) {
    if (failure_.status == Status::Ok) {
        failure_ = problem;
    }
    return false;
}

}  // namespace sx
