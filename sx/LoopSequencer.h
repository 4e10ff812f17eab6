#pragma once

// The stream's decoded frames on their way to the writer, in the order in which the output plays
// them (sx/Loop.h): once, or with the loop body repeated and faded out, or repeated and followed
// by the rest of the stream. The stream is decoded once, front to back; the loop body is kept in
// a FrameStore as it passes, and the repeats are read back from there. Every repeat thus holds
// exactly the samples of the first pass, whatever state the codec keeps and wherever in a block
// or frame the loop starts. The output is written as it is made: the frames before the loop end
// as they are decoded, the repeats as soon as the loop end is reached.
//
//     LoopSequencer sequence(writer, plan, store.get(), confirmed, channels);
//     while (sequence.Wanted() > 0 && <more decoded frames>) sequence.Take(samples, frames);
//     sequence.End();

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sx/AudioWriter.h"
#include "sx/FrameStore.h"
#include "sx/Loop.h"
#include "sx/Status.h"

namespace sx {

class LoopSequencer {
  public:
    // Once and KeepPoints: every decoded frame goes to `writer` as it comes. Repeat and Ending:
    // plan.loop is the stream's loop and `store` keeps its body (NeedsStore says when one is
    // needed). `confirmed` false: the loop's end is not yet known to lie inside the stream
    // (LoopCheck::Kind::Unchecked); the frames from the loop start on are then held back in the
    // store until the loop end is decoded, and written once, as they are, if the stream ends
    // before it.
    LoopSequencer(AudioWriter& writer, const LoopPlan& plan, FrameStore* store, bool confirmed,
                  std::uint32_t channels);

    // Whether a plan needs a store for the loop body.
    static bool NeedsStore(const LoopPlan& plan, bool confirmed);

    // How many more decoded frames the output needs: 0 once it has all it plays, or once the
    // writer is full.
    std::uint64_t Wanted() const;
    // Takes the next `frames` decoded frames (at most Wanted()), interleaved in the stream's
    // channel order. False when they could not be written or kept; Failure() says why.
    bool Take(const std::int16_t* samples, std::size_t frames);
    // The decoded frames are over: writes what was held back.
    bool End();

    // The decoded frames taken so far.
    std::uint64_t Taken() const { return taken_; }
    // True when the writer holds all it can.
    bool Capped() const;
    Problem Failure() const { return failure_; }

  private:
    bool PlaysFirstPass() const;
    // Writes frames that the output plays next, cut to the output's length, with the fade.
    bool Emit(const std::int16_t* samples, std::uint64_t frames);
    bool EmitFaded(const std::int16_t* samples, std::uint64_t frames, std::uint64_t fadeFrame);
    // Writes frames [from, from + frames) of the loop body from the store.
    bool Replay(std::uint64_t from, std::uint64_t frames);
    bool OnLoopEnd();
    bool Fail(Problem problem);

    AudioWriter& writer_;
    LoopPlan plan_;
    FrameStore* store_;
    bool confirmed_;
    std::size_t channels_;
    FadeGain fade_;
    std::uint64_t taken_ = 0;
    bool loopEndReached_ = false;
    std::vector<std::int16_t> scratch_;
    Problem failure_;
};

}  // namespace sx
