/*
 * Drives sequences through a TweenManager with fixed steps and checks values, callback order and
 * lifetime. The fixture supplies the manager, three floats to move and a log of events that
 * callbacks write to. The first update after a sequence is made plays it at time 0, which is why
 * the tests step 1 + n frames for n steps of time. Two further tests at the end take single steps
 * over hundreds to billions of passes and use managers of their own.
 */
#include "engine/tween/Sequence.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Object.hpp"
#include "engine/tween/TweenManager.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vb;

namespace {

// 12 steps make 0.25 s and 24 make 0.5 s, the lengths the timelines below are built from.
constexpr float kStep = 1.f / 48.f;

class SequenceTest : public ::testing::Test {
protected:
    void frames(int n, float scaled = kStep, float unscaled = kStep) {
        for (int i = 0; i < n; ++i)
            tweens.update(scaled, unscaled);
    }
    // Linear, so that half the time is half the way and expected values can be read off directly.
    // The lambdas hold v by reference, so it must outlive the tween.
    Tween move(float& v, float end, float duration) {
        return tweens
            .to(
                &v, [&v] { return v; }, [&v](float x) { v = x; }, end, duration)
            .ease(Ease::Linear);
    }
    std::function<void()> note(std::string what) {
        return [this, what] { events.push_back(what); };
    }
    using Events = std::vector<std::string>;

    TweenManager tweens;
    Events events;
    float x = 0.f, y = 0.f, z = 0.f;
};

TEST_F(SequenceTest, AppendJoinInsertAndIntervalsLayOutTheTimeline) {
    Sequence s = tweens.sequence();
    s.append(move(x, 1.f, 0.5f))             // x: 0.5 .. 1.0 once the prepended wait is in
        .append(move(x, 3.f, 0.5f))          // x: 1.0 .. 1.5, from where the first move ended
        .join(move(y, 1.f, 0.25f))           // y: 1.0 .. 1.25
        .appendInterval(0.25f)               // 1.5 .. 1.75
        .append(move(z, 1.f, 0.25f))         // z: 1.75 .. 2.0
        .insert(0.25f, move(z, -1.f, 0.25f)) // z: 0.75 .. 1.0
        .prependInterval(0.5f);
    EXPECT_FLOAT_EQ(s.duration(), 2.f);
    EXPECT_EQ(tweens.count(), 1u); // the moves belong to the sequence

    struct Sample {
        int steps;
        float x, y, z;
    };
    // At 54 steps, 1.125 s, the second x move is a quarter through: 1 + 0.25 * 2 = 1.5. At 90
    // steps z is halfway from -1 to 1, which shows that it took its start value when it began and
    // not when it was made.
    const Sample samples[] = {
        {24, 0.f, 0.f, 0.f},  {36, 0.5f, 0.f, 0.f}, {48, 1.f, 0.f, -1.f}, {54, 1.5f, 0.5f, -1.f},
        {72, 3.f, 1.f, -1.f}, {84, 3.f, 1.f, -1.f}, {90, 3.f, 1.f, 0.f},  {96, 3.f, 1.f, 1.f},
    };
    frames(1);
    int done = 0;
    for (const Sample& c : samples) {
        // The step counts in the table are totals, so only the difference is played.
        frames(c.steps - done);
        done = c.steps;
        EXPECT_NEAR(x, c.x, 1e-5f) << c.steps;
        EXPECT_NEAR(y, c.y, 1e-5f) << c.steps;
        EXPECT_NEAR(z, c.z, 1e-5f) << c.steps;
    }
    EXPECT_FALSE(s.isActive());
}

TEST_F(SequenceTest, CallbacksFireOnceAtTheUpdateThatReachesThem) {
    Sequence s = tweens.sequence();
    s.appendCallback(note("start"))
        .append(move(x, 1.f, 0.5f).onComplete(note("x done")))
        .insertCallback(0.25f, note("quarter"))
        .appendCallback(note("end"))
        .onComplete(note("complete"));
    frames(1); // the frame it was made in
    EXPECT_EQ(events, Events({"start"}));
    // 11 steps are about 0.229 s, just short of the callback at 0.25.
    frames(11);
    EXPECT_EQ(events, Events({"start"}));
    frames(1); // 0.25 s
    EXPECT_EQ(events, Events({"start", "quarter"}));
    frames(11);
    EXPECT_EQ(events.size(), 2u);
    frames(1); // 0.5 s
    // Three things share 0.5 s: the tween was placed earlier and ends first, then the callback at
    // the end runs, then the sequence completes.
    EXPECT_EQ(events, Events({"start", "quarter", "x done", "end", "complete"}));
    // Frames after the end must add no events.
    frames(48);
    EXPECT_EQ(events.size(), 5u);
}

TEST_F(SequenceTest, OneLongStepRunsEverythingItJumpsOverInTimeOrder) {
    Sequence s = tweens.sequence();
    s.append(move(x, 1.f, 0.5f).onComplete(note("x done")))
        .insertCallback(0.25f, note("quarter"))
        .append(move(y, 1.f, 0.5f).onStart(note("y start")))
        .insertCallback(0.75f, note("three quarters"))
        .appendCallback(note("end"))
        .onComplete(note("complete"));
    frames(1);
    // A 10 s step over a 1 s timeline, so every stop has to be worked out inside this single
    // update.
    frames(1, 10.f);
    EXPECT_EQ(events, Events({"quarter", "x done", "y start", "three quarters", "end", "complete"}));
    EXPECT_EQ(x, 1.f);
    EXPECT_EQ(y, 1.f);
}

TEST_F(SequenceTest, RestartLoopsReplayFromTheStartValues) {
    int quarters = 0, completes = 0;
    Sequence s = tweens.sequence();
    s.append(move(x, 1.f, 0.5f)).insertCallback(0.25f, [&] { ++quarters; }).loops(3).onComplete([&] {
        ++completes;
    });
    // Three passes of 0.5 s: the duration counts the loops.
    EXPECT_FLOAT_EQ(s.duration(), 1.5f);
    frames(1 + 24); // end of the first pass
    // The end value is still showing; the rewind waits for the next pass to begin.
    EXPECT_EQ(x, 1.f);
    EXPECT_EQ(quarters, 1);
    frames(1); // the second pass begins from the start value
    EXPECT_NEAR(x, 1.f / 24.f, 1e-5f);
    frames(11);
    EXPECT_NEAR(x, 0.5f, 1e-5f);
    EXPECT_EQ(quarters, 2);
    // More than the 36 steps left, so the surplus also shows that nothing runs after completion.
    frames(48);
    EXPECT_EQ(x, 1.f);
    EXPECT_EQ(quarters, 3);
    EXPECT_EQ(completes, 1);

    // The same over one long step: every pass it jumps over runs its callbacks.
    quarters = completes = 0;
    Sequence t = tweens.sequence();
    t.append(move(y, 1.f, 0.5f)).insertCallback(0.25f, [&] { ++quarters; }).loops(3).onComplete([&] {
        ++completes;
    });
    frames(1);
    // 100 s against 1.5 s of playing: it must end after the third pass with each callback run
    // three times.
    frames(1, 100.f);
    EXPECT_EQ(quarters, 3);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(y, 1.f);
}

TEST_F(SequenceTest, YoyoLoopsPlayBackAndCallbacksFireOnEveryPass) {
    Sequence s = tweens.sequence();
    s.append(move(x, 1.f, 0.5f).onComplete(note("x done")))
        .insertCallback(0.25f, note("quarter"))
        .loops(3, LoopType::Yoyo);
    // 72 steps in all follow, 24 for each of the passes forward, back and forward.
    frames(1 + 24);
    EXPECT_EQ(x, 1.f);
    frames(12); // back a half
    EXPECT_NEAR(x, 0.5f, 1e-5f);
    frames(12);
    EXPECT_EQ(x, 0.f);
    frames(12);
    EXPECT_NEAR(x, 0.5f, 1e-5f);
    frames(12);
    EXPECT_EQ(x, 1.f);
    EXPECT_FALSE(s.isActive());
    // A tween inside ends on the forward passes only; callbacks on every pass.
    EXPECT_EQ(events, Events({"quarter", "x done", "quarter", "quarter", "x done"}));
}

TEST_F(SequenceTest, CompleteRunsTheCallbacksNotRunYetThenOnCompleteOnce) {
    Sequence s = tweens.sequence();
    s.appendCallback(note("start"))
        .append(move(x, 1.f, 0.5f).onComplete(note("x done")))
        .insertCallback(0.25f, note("quarter"))
        .appendCallback(note("end"))
        .onComplete(note("complete"));
    // 0.125 s in: the callback at 0 has run and the one at 0.25 has not.
    frames(1 + 6);
    s.complete();
    EXPECT_EQ(events, Events({"start", "quarter", "x done", "end", "complete"}));
    EXPECT_EQ(x, 1.f);
    // Both calls come after the end and must do nothing, or the event count below would grow.
    s.complete();
    s.kill(true);
    frames(48);
    EXPECT_EQ(events.size(), 5u);
    EXPECT_FALSE(s.isActive());
}

TEST_F(SequenceTest, CompleteOfAYoyoEndsOnTheSideOfItsLastPass) {
    struct Case {
        int loops;
        float v, w;
    };
    // v: 0.5 -> 1 over 0 .. 0.5; w: 0 -> 2 over 0.5 .. 1.
    for (const Case c : {Case{2, 0.5f, 0.f}, Case{3, 1.f, 2.f}}) {
        float v = 0.5f, w = 0.f;
        int completes = 0;
        Sequence s = tweens.sequence();
        s.append(move(v, 1.f, 0.5f))
            .append(move(w, 2.f, 0.5f))
            .loops(c.loops, LoopType::Yoyo)
            .onComplete([&] { ++completes; });
        frames(1 + 6);
        // Called in the first pass, before w has begun to move, so the rest of the timeline and
        // the later passes still have to take effect.
        s.complete();
        EXPECT_EQ(v, c.v) << c.loops;
        EXPECT_EQ(w, c.w) << c.loops;
        EXPECT_EQ(completes, 1) << c.loops;
    }
}

TEST_F(SequenceTest, AnEasedSequenceShapesTheTimeOfItsWholeTimeline) {
    Sequence s = tweens.sequence();
    s.append(move(x, 1.f, 0.5f))
        .append(move(y, 1.f, 0.5f))
        .insertCallback(0.25f, note("quarter"))
        .ease(Ease::InQuad);
    frames(1 + 24); // half the time: InQuad puts the playhead at a quarter
    // Progress 0.5 squared puts the playhead at 0.25 s, halfway through the x move and exactly on
    // the callback, while y has yet to start.
    EXPECT_NEAR(x, 0.5f, 1e-5f);
    EXPECT_EQ(y, 0.f);
    EXPECT_EQ(events, Events({"quarter"}));
    frames(24);
    EXPECT_EQ(x, 1.f);
    EXPECT_EQ(y, 1.f);
}

TEST_F(SequenceTest, TweensInsideAreDrivenByTheSequenceOnly) {
    const void* key = &x;
    Tween inner = move(x, 1.f, 1.f);
    // append returns a reference to the temporary handle, so s is a copy of the handle to the same
    // node.
    Sequence s = tweens.sequence().append(inner);
    EXPECT_EQ(tweens.count(), 1u);
    // The inner tween's target is not found at the manager's level once the sequence owns the
    // tween.
    EXPECT_FALSE(tweens.isTweening(key));
    frames(1 + 12);
    EXPECT_TRUE(inner.isActive());
    EXPECT_TRUE(inner.isPlaying());
    inner.kill(); // ignored: the sequence drives it
    tweens.killAll(key);
    frames(12);
    // 24 steps of a 1 s move: it went on as if neither call above had been made.
    EXPECT_NEAR(x, 0.5f, 1e-5f);
    s.kill();
    // Stopping the sequence stops the tweens in it through onStopped.
    EXPECT_FALSE(inner.isActive());
    frames(12);
    EXPECT_NEAR(x, 0.5f, 1e-5f);
    EXPECT_EQ(tweens.count(), 0u);
}

TEST_F(SequenceTest, DelayUnscaledAndItsOwnTarget) {
    int owner = 0;
    Sequence s = tweens.sequence();
    s.append(move(x, 1.f, 0.5f)).delay(0.25f).setUnscaled().setTarget(&owner).onStart(note("start"));
    EXPECT_TRUE(tweens.isTweening(&owner));
    // Scaled time stands still here, so all movement comes from the unscaled step. 11 steps are
    // one short of the 0.25 s delay.
    frames(1 + 11, 0.f, kStep);
    EXPECT_TRUE(events.empty());
    frames(1, 0.f, kStep);
    EXPECT_EQ(events, Events({"start"}));
    frames(12, 0.f, kStep);
    EXPECT_NEAR(x, 0.5f, 1e-5f);
    // Finds the sequence by the target it was given, not by the x that the tween inside moves.
    tweens.completeAll(&owner);
    EXPECT_EQ(x, 1.f);
    EXPECT_FALSE(tweens.isTweening(&owner));
}

TEST_F(SequenceTest, KilledFromItsOwnCallbackItStopsThere) {
    Sequence s = tweens.sequence();
    // The lambda refers to s itself, which is assigned before the first frame plays.
    s.append(move(x, 1.f, 0.5f))
        .insertCallback(0.25f, [&] { s.kill(); })
        .appendCallback(note("end"))
        .onComplete(note("complete"));
    frames(1 + 48);
    EXPECT_TRUE(events.empty());
    // The move sits before the callback in the list, so x reached its halfway value at 0.25 s
    // before the kill and stays there.
    EXPECT_NEAR(x, 0.5f, 1e-5f);
}

struct Icon : Object {
    float alpha = 0.f;
};

TEST_F(SequenceTest, ATweenInsideWhoseTargetIsDestroyedStopsAndTheSequenceGoesOn) {
    Log::Capture log;
    auto icon = std::make_unique<Icon>();
    Icon* i = icon.get();
    Sequence s = tweens.sequence();
    // The getter and setter hold a raw pointer, so they must not be called once the icon is gone.
    s.append(tweens
                 .to(
                     i, [i] { return i->alpha; }, [i](float a) { i->alpha = a; }, 1.f, 0.5f)
                 .setId("icon fade"))
        .join(move(x, 1.f, 0.5f))
        .appendCallback(note("end"));
    frames(1 + 12);
    // Destroyed halfway through the fade, while the x move beside it still has 0.25 s to go.
    icon.reset();
    frames(12);
    EXPECT_EQ(x, 1.f);
    EXPECT_EQ(events, Events({"end"}));
    // One warning, although a dozen frames follow the destruction.
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "icon fade"));
}

} // namespace

namespace {

// One step over many passes ends where small steps end, and costs the same
// whatever the number of passes: only the last few passes are replayed.
TEST(TweenLongSteps, OneStepOverManyPassesEndsWhereSmallStepsEndAndReplaysFewPasses) {
    struct Case {
        const char* name;
        LoopType type;
        bool sequence; // a looping sequence of a move and a callback, else a looping move
    };
    const Case cases[] = {
        {"restart tween", LoopType::Restart, false},
        {"yoyo tween", LoopType::Yoyo, false},
        {"restart sequence", LoopType::Restart, true},
        {"yoyo sequence", LoopType::Yoyo, true},
    };
    // 400 passes take 9600 frames; the 14 left over put x at 14/24 of a pass, well away from both
    // ends, where a wrong direction would show.
    constexpr int kFrames = 9614; // 200.29 s at 48 frames a second: 400 passes of 0.5 s and a bit
    for (const Case& c : cases) {
        for (int half : {0, 1}) { // a last pass that plays forward, then one that plays back
            SCOPED_TRACE(std::string(c.name) + (half ? ", odd pass" : ", even pass"));
            // The tween's lambdas keep references into a Run, so it must stay where it is once
            // started.
            struct Run {
                TweenManager tweens;
                float x = 0.f;
                int sets = 0, callbacks = 0;
            };
            auto start = [&](Run& r) {
                Tween t = r.tweens
                              .to(
                                  &r.x, [&r] { return r.x; },
                                  [&r](float v) {
                                      r.x = v;
                                      ++r.sets;
                                  },
                                  1.f, 0.5f)
                              .ease(Ease::Linear);
                if (!c.sequence) {
                    t.loops(-1, c.type);
                    return;
                }
                // The endless loop goes on the sequence, because an endless tween may not be
                // placed inside one.
                r.tweens.sequence().append(t).insertCallback(0.1f, [&r] { ++r.callbacks; }).loops(-1, c.type);
            };
            Run fine, coarse;
            start(fine);
            start(coarse);
            const int frames = kFrames + half * 24; // + 0.5 s: the next pass
            // Uses up the first frame without adding time, so both runs begin level.
            fine.tweens.update(0.f, 0.f);
            for (int i = 0; i < frames; ++i)
                fine.tweens.update(1.f / 48.f, 1.f / 48.f);
            coarse.tweens.update(0.f, 0.f);
            // Cleared so that the counts below cover the long step alone.
            coarse.sets = coarse.callbacks = 0;
            const float total = static_cast<float>(frames) / 48.f;
            coarse.tweens.update(total, total);
            // The fine run adds up thousands of rounded steps, so the two agree closely but not
            // exactly.
            EXPECT_NEAR(coarse.x, fine.x, 1e-3f);
            // A few values a pass (a sequence's stops and its rewind), for the passes replayed only.
            EXPECT_LE(coarse.sets, 4 * detail::TweenNode::kMaxReplayedPasses) << "a bounded replay";
            if (c.sequence) {
                // Each of the 400 full passes runs the callback once when played in small steps.
                EXPECT_GE(fine.callbacks, 400);
                EXPECT_GE(coarse.callbacks, 1) << "the passes replayed run their callbacks";
                // At most one call for each pass replayed.
                EXPECT_LE(coarse.callbacks, detail::TweenNode::kMaxReplayedPasses);
            }
        }
    }
}

// A step of a billion passes (a clock at its fastest over a long stall, an
// endless loop) returns at once, at the right place.
TEST(TweenLongSteps, ABillionPassesInOneStep) {
    for (LoopType type : {LoopType::Restart, LoopType::Yoyo}) {
        TweenManager tweens;
        float x = 0.5f;
        tweens.to(
                  &x, [&] { return x; }, [&](float v) { x = v; }, 1.f, 1.f)
            .from(0.f)
            .ease(Ease::Linear)
            .loops(-1, type);
        tweens.update(0.f, 0.f);
        // 1e9 is exact as a float, so with passes of 1 s the step ends right on a pass boundary.
        tweens.update(1e9f, 1.f); // the end of pass 999 999 999, one that a yoyo plays back
        EXPECT_EQ(x, type == LoopType::Yoyo ? 0.f : 1.f);
        // Floats near 1e9 are 64 apart, so a quarter second would vanish if the total were kept in
        // one; reaching 0.25 shows that it is kept finer.
        tweens.update(0.25f, 0.25f);
        EXPECT_FLOAT_EQ(x, 0.25f);
        // Past 2^31 passes: pass 4 000 000 000 plays forward a quarter in.
        tweens.update(3e9f, 1.f);
        EXPECT_NEAR(x, 0.25f, 1e-3f);
        // An endless loop never completes, so the manager still holds it.
        EXPECT_EQ(tweens.count(), 1u);
    }
}

} // namespace
