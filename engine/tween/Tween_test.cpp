/*
 * Steps single tweens through a manager at 48 updates a second and checks the animated value, the
 * callbacks and what the handle reports. Tests bind tweens to local variables by reference, then
 * call frames(), where the first update only starts a new tween and later ones add time. Ends are
 * compared exactly, because a playhead close enough to the end is put right on it; values on the
 * way mostly get a float tolerance. Later tests cover targets that die, rotations, punches and
 * callbacks that change other tweens.
 */
#include "engine/tween/Tween.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Object.hpp"
#include "engine/tween/TweenManager.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace vb;

namespace {

// Durations such as 1, 0.5 and 0.25 s are whole numbers of steps (48, 24, 12). The rounding of
// 1/48 adds up to far less than TweenNode::kTimeEpsilon, so these ends fall on the expected
// update.
constexpr float kStep = 1.f / 48.f;

class TweenTest : public ::testing::Test {
protected:
    // update() `n` times at 1/48 s. The first update after a tween is made
    // starts it at 0; each later one adds a step.
    void frames(int n, float scaled = kStep, float unscaled = kStep) {
        for (int i = 0; i < n; ++i)
            tweens.update(scaled, unscaled);
    }
    // v is both the target key and the storage, held by reference, so it must outlive the updates
    // of its tween. No ease is set here, which leaves the default in force unless the caller
    // chains one.
    Tween floatTween(float& v, float end, float duration) {
        return tweens.to(
            &v, [&v] { return v; }, [&v](float x) { v = x; }, end, duration);
    }

    TweenManager tweens;
};

TEST_F(TweenTest, ValueAtExactStepsAndEndOnThe48thUpdate) {
    float v = 0.f;
    Tween t = floatTween(v, 1.f, 1.f).ease(Ease::Linear);
    EXPECT_EQ(v, 0.f); // nothing happens before the first update
    frames(1);         // the frame it was made in: starts, no time
    EXPECT_EQ(v, 0.f);
    frames(12);
    EXPECT_FLOAT_EQ(v, 0.25f);
    frames(24);
    EXPECT_FLOAT_EQ(v, 0.75f);
    frames(11); // 47 steps
    EXPECT_TRUE(t.isActive());
    // The value is 47/48 here. The time tolerance is much smaller than a step, so it cannot end
    // the tween one update early.
    EXPECT_LT(v, 1.f);
    frames(1); // the 48th
    EXPECT_EQ(v, 1.f);
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(tweens.count(), 0u);
}

TEST_F(TweenTest, EasesOutQuadUnlessToldOtherwise) {
    float v = 0.f;
    floatTween(v, 2.f, 1.f);
    // Half the time gives OutQuad 1 - 0.5 * 0.5 = 0.75, hence 1.5 of 2; a linear ease would give
    // 1.
    frames(1 + 24);
    EXPECT_FLOAT_EQ(v, 1.5f); // 2 * OutQuad(0.5)
}

TEST_F(TweenTest, VectorsAndColoursPerComponent) {
    glm::vec2 a{0.f};
    glm::vec4 colour{1.f, 1.f, 1.f, 0.2f};
    tweens
        .to(
            &a, [&] { return a; }, [&](glm::vec2 x) { a = x; }, glm::vec2(10.f, -4.f), 0.5f)
        .ease(Ease::Linear);
    tweens
        .to(
            &colour, [&] { return colour; }, [&](glm::vec4 c) { colour = c; }, glm::vec4(1.f), 0.2f)
        .ease(Ease::Linear);
    // The same 0.125 s is a quarter of the first tween but 0.625 of the second, so alpha is at
    // 0.7.
    frames(1 + 6); // 0.125 s
    EXPECT_FLOAT_EQ(a.x, 2.5f);
    EXPECT_FLOAT_EQ(a.y, -1.f);
    EXPECT_FLOAT_EQ(colour.w, 0.2f + 0.8f * 0.625f);
    frames(18);
    EXPECT_EQ(a, glm::vec2(10.f, -4.f));
    EXPECT_EQ(colour, glm::vec4(1.f));
}

TEST_F(TweenTest, DelayWaitsAndTheStartValueIsReadWhenItStarts) {
    float v = 0.f;
    int starts = 0, updates = 0;
    Tween t =
        floatTween(v, 10.f, 0.5f).ease(Ease::Linear).delay(0.25f).onStart([&] { ++starts; }).onUpdate([&] {
            ++updates;
        });
    frames(1 + 6);
    EXPECT_TRUE(t.isActive());
    EXPECT_FALSE(t.isPlaying());
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(t.elapsed(), 0.f);
    v = 4.f; // moved by someone else during the delay: the tween starts from here
    // Eleven steps are about 0.229 s, still short of the delay.
    frames(5);
    EXPECT_EQ(starts, 0);
    frames(1); // 0.25 s: starts
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(t.isPlaying());
    EXPECT_EQ(v, 4.f);
    frames(12);
    // Halfway from the 4 read at the start: 4 + (10 - 4) * 0.5. A start value read at creation
    // would give 5.
    EXPECT_FLOAT_EQ(v, 7.f);
    EXPECT_FLOAT_EQ(t.elapsed(), 0.25f);
    frames(12);
    EXPECT_EQ(v, 10.f);
    EXPECT_EQ(starts, 1);
    // One update from the starting frame and 24 from the steps that follow; the frames of the
    // delay run none.
    EXPECT_EQ(updates, 25);
}

TEST_F(TweenTest, FromAndRelative) {
    float a = 5.f, b = 5.f;
    // from() replaces the current 5 as the start value, so the first frame already writes -1.
    floatTween(a, 1.f, 1.f).ease(Ease::Linear).from(-1.f);
    floatTween(b, 3.f, 1.f).ease(Ease::Linear).setRelative(); // 5 -> 8
    frames(1);
    EXPECT_EQ(a, -1.f);
    frames(24);
    EXPECT_FLOAT_EQ(a, 0.f);
    EXPECT_FLOAT_EQ(b, 6.5f);
    frames(24);
    EXPECT_EQ(b, 8.f);
}

TEST_F(TweenTest, RestartAndYoyoLoops) {
    // 0 -> 1 in 1 s, linear. A loop boundary belongs to the pass that ends there.
    struct Sample {
        int steps;
        float restart, yoyo3, yoyo2;
    };
    // At 60 steps, 1.25 s, the second pass is a quarter done: 0.25 when restarted, 0.75 when
    // played backward. At 96 that pass is just ending, so restart shows 1 and not 0. The two-pass
    // yoyo ends there and keeps its 0 in the later rows.
    const Sample samples[] = {
        {24, 0.5f, 0.5f, 0.5f}, {48, 1.f, 1.f, 1.f},    {60, 0.25f, 0.75f, 0.75f},
        {96, 1.f, 0.f, 0.f},    {120, 0.5f, 0.5f, 0.f}, {144, 1.f, 1.f, 0.f},
    };
    float restart = 0.f, yoyo3 = 0.f, yoyo2 = 0.f;
    Tween r = floatTween(restart, 1.f, 1.f).ease(Ease::Linear).loops(3);
    Tween y3 = floatTween(yoyo3, 1.f, 1.f).ease(Ease::Linear).loops(3, LoopType::Yoyo);
    Tween y2 = floatTween(yoyo2, 1.f, 1.f).ease(Ease::Linear).loops(2, LoopType::Yoyo);
    EXPECT_FLOAT_EQ(r.duration(), 3.f);
    EXPECT_FLOAT_EQ(y2.duration(), 2.f);
    frames(1);
    int done = 0;
    for (const Sample& s : samples) {
        // Sample steps count from the start, so only the difference to the previous row is played.
        frames(s.steps - done);
        done = s.steps;
        EXPECT_NEAR(restart, s.restart, 1e-5f) << s.steps;
        EXPECT_NEAR(yoyo3, s.yoyo3, 1e-5f) << s.steps;
        EXPECT_NEAR(yoyo2, s.yoyo2, 1e-5f) << s.steps;
    }
    EXPECT_FALSE(r.isActive());
    EXPECT_FALSE(y3.isActive());
    EXPECT_FALSE(y2.isActive());
    EXPECT_EQ(restart, 1.f);
    EXPECT_EQ(yoyo3, 1.f);
    EXPECT_EQ(yoyo2, 0.f); // an even yoyo ends where it began
}

TEST_F(TweenTest, EndlessLoopsRunUntilKilledOrCompleted) {
    float v = 0.f;
    Tween t = floatTween(v, 1.f, 0.5f).ease(Ease::Linear).loops(-1, LoopType::Yoyo);
    EXPECT_TRUE(std::isinf(t.duration()));
    frames(1 + 48 * 10 + 12); // 10.25 s: pass 20, forward, a half in
    EXPECT_NEAR(v, 0.5f, 1e-5f);
    t.complete(); // ends with the pass it is in
    // Pass 20 is even and plays forward, so its end is 1; completing in a backward pass would
    // leave 0.
    EXPECT_EQ(v, 1.f);
    EXPECT_FALSE(t.isActive());
}

TEST_F(TweenTest, CompleteJumpsToTheEndAndRunsCallbacksOnce) {
    struct Case {
        int loops;
        LoopType type;
        float end;
    };
    // The direction of the last pass decides the end value: an even yoyo count finishes backward
    // at 0, an odd one forward at 1.
    const Case cases[] = {
        {1, LoopType::Restart, 1.f}, {3, LoopType::Restart, 1.f}, {3, LoopType::Yoyo, 1.f},
        {2, LoopType::Yoyo, 0.f},    {4, LoopType::Yoyo, 0.f},
    };
    for (const Case& c : cases) {
        float v = 0.f;
        int starts = 0, completes = 0;
        Tween t = floatTween(v, 1.f, 1.f)
                      .delay(0.5f)
                      .loops(c.loops, c.type)
                      .onStart([&] { ++starts; })
                      .onComplete([&] { ++completes; });
        frames(1 + 5); // still in its delay
        // The delay is not over, so complete() must itself start the tween and run onStart before
        // it jumps to the end. The repeated calls below find it ended and must not run onComplete
        // again.
        t.complete();
        t.complete();
        t.kill(true);
        frames(100);
        EXPECT_EQ(v, c.end) << c.loops;
        EXPECT_EQ(starts, 1) << c.loops;
        EXPECT_EQ(completes, 1) << c.loops;
        EXPECT_FALSE(t.isActive());
    }
}

TEST_F(TweenTest, KillStopsWhereItIsWithoutCallbacks) {
    float a = 0.f, b = 0.f;
    int completes = 0;
    Tween ta = floatTween(a, 1.f, 1.f).ease(Ease::Linear).onComplete([&] { ++completes; });
    Tween tb = floatTween(b, 1.f, 1.f).ease(Ease::Linear).onComplete([&] { ++completes; });
    frames(1 + 12);
    ta.kill();
    // With true the tween is completed before it goes, so b jumps to 1 and its callback is the one
    // counted.
    tb.kill(true);
    frames(48);
    EXPECT_FLOAT_EQ(a, 0.25f);
    EXPECT_EQ(b, 1.f);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, AHandleToAnEndedTweenDoesNothing) {
    float v = 0.f;
    Tween t = floatTween(v, 1.f, 0.1f);
    frames(10);
    ASSERT_FALSE(t.isActive());
    // Setters on an ended tween change nothing but still return a handle, so a chain stays valid.
    // from(3.f) must not write to v either.
    t.ease(Ease::InQuad).delay(1.f).loops(2).onComplete([] { FAIL(); }).from(3.f).setRelative();
    t.complete();
    t.kill();
    EXPECT_FALSE(t.isPlaying());
    EXPECT_EQ(t.elapsed(), 0.f);
    EXPECT_EQ(t.duration(), 0.f);
    EXPECT_EQ(v, 1.f);

    Tween empty;
    empty.ease(Ease::Linear).complete();
    EXPECT_FALSE(empty.isActive());
}

TEST_F(TweenTest, UnscaledTweensAdvanceWhileTimeIsStopped) {
    float scaled = 0.f, unscaled = 0.f;
    floatTween(scaled, 1.f, 1.f).ease(Ease::Linear);
    floatTween(unscaled, 1.f, 1.f).ease(Ease::Linear).setUnscaled(true);
    // Zero scaled time still lets the scaled tween start, but it stays at progress 0.
    frames(1 + 24, 0.f, kStep);
    EXPECT_EQ(scaled, 0.f);
    EXPECT_FLOAT_EQ(unscaled, 0.5f);
}

// Deriving from Object gives the target a life token, which the tween checks before it writes.
struct Blinker : Object {
    float alpha = 0.f;
};

TEST_F(TweenTest, ATweenWhoseTargetIsDestroyedStopsWithOneWarning) {
    Log::Capture log;
    auto blinker = std::make_unique<Blinker>();
    Blinker* b = blinker.get();
    int writes = 0, completes = 0;
    Tween t = tweens
                  .to(
                      b, [b] { return b->alpha; },
                      [b, &writes](float a) {
                          b->alpha = a;
                          ++writes;
                      },
                      1.f, 1.f)
                  .setId("blinker fade")
                  .onComplete([&] { ++completes; });
    frames(1 + 10);
    EXPECT_EQ(writes, 11);
    // b dangles from here on. The next update must see the expired token before it calls the
    // getter or setter, and stop the tween there; that is the one warning.
    blinker.reset();
    frames(48);
    t.complete();
    EXPECT_EQ(writes, 11);
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "blinker fade"));
}

TEST_F(TweenTest, APlainTargetCanDieWithItsOwner) {
    Log::Capture log;
    struct Cell {
        float grow = 0.f;
    } cell;
    auto owner = std::make_unique<Blinker>(); // say, the controller that keeps the cells
    // The key is the cell, so isTweening(&cell) finds the tween, while the token is the owner's.
    // The cell itself outlives the owner here, which lets the test read it afterwards.
    Tween t = tweens.to(
        TweenTarget(&cell, owner->lifeToken()), [&] { return cell.grow; }, [&](float g) { cell.grow = g; },
        1.f, 1.f);
    frames(1 + 12);
    const float grown = cell.grow;
    EXPECT_TRUE(tweens.isTweening(&cell));
    owner.reset();
    frames(12);
    EXPECT_EQ(cell.grow, grown);
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
}

TEST_F(TweenTest, RotationsTakeTheShortestWay) {
    glm::quat q{1.f, 0.f, 0.f, 0.f};
    const glm::vec3 up{0.f, 1.f, 0.f};
    const glm::quat end = glm::angleAxis(glm::radians(270.f), up); // the same as -90
    tweens
        .to(
            &q, [&] { return q; }, [&](glm::quat x) { q = x; }, end, 1.f)
        .ease(Ease::Linear);
    frames(1 + 24);
    // Halfway to -90 degrees is -45; the long way round would be at 135.
    const glm::quat expected = glm::angleAxis(glm::radians(-45.f), up);
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped.
    EXPECT_NEAR(std::abs(glm::dot(q, expected)), 1.f, 1e-5f);
    frames(24);
    EXPECT_NEAR(std::abs(glm::dot(q, end)), 1.f, 1e-6f);
}

TEST_F(TweenTest, PunchOscillatesAroundTheStartAndEndsExactlyThere) {
    glm::vec3 p{3.f, 1.f, 0.f};
    const glm::vec3 start = p;
    const glm::vec3 punch{0.f, -15.f, 0.f};
    tweens
        .punch(
            &p, [&] { return p; }, [&](glm::vec3 x) { p = x; }, punch, 1.f, 2.f, 0.5f)
        .ease(Ease::Linear);
    frames(1);
    std::vector<float> offsets;
    for (int i = 1; i <= 48; ++i) {
        frames(1);
        offsets.push_back(p.y - start.y);
        EXPECT_EQ(p.x, start.x);
    }
    // offset = punch * (1 - s) * w, w = sin(2 pi * vibrato * elapsed), negative w halved.
    auto expected = [&](int i) {
        const float s = i / 48.f;
        float w = std::sin(2.f * 3.14159265f * 2.f * s);
        if (w < 0.f) w *= 0.5f;
        return punch.y * (1.f - s) * w;
    };
    // offsets[i - 1] holds step i. At step 6, s is 0.125 and w is 1, so the offset is -15 * 0.875
    // = -13.125. At step 18, w is -1, halved to -0.5, which gives -15 * 0.625 * -0.5 = 4.6875.
    EXPECT_NEAR(offsets[5], expected(6), 1e-4f);   // an eighth in: the first swing, along the punch
    EXPECT_NEAR(offsets[17], expected(18), 1e-4f); // three eighths: swinging back, at half strength
    EXPECT_LT(offsets[5], -5.f);
    EXPECT_GT(offsets[17], 0.f);
    EXPECT_EQ(p, start);
}

TEST_F(TweenTest, CallbacksMayMakeKillAndCompleteTweens) {
    float a = 0.f, b = 0.f, c = 0.f;
    Tween second;
    Tween victim = floatTween(c, 1.f, 1.f);
    floatTween(a, 1.f, 0.5f).ease(Ease::Linear).onUpdate([&] {
        // True from the twelfth step on, so kill() is called again on a tween that has already
        // ended.
        if (a >= 0.5f) victim.kill();
    });
    // A chain: the next move starts, in the same update, where this one ended.
    floatTween(b, 1.f, 0.5f).ease(Ease::Linear).onComplete([&] {
        second = floatTween(b, 3.f, 0.5f).ease(Ease::Linear).onStart([&] { EXPECT_EQ(b, 1.f); });
        // onUpdate also runs in the starting frame, at progress 0, so the tween dies having
        // written only its start value and b stays at 1.
        second.onUpdate([&] { second.kill(); }); // kills itself after its first step
    });
    frames(1 + 24);
    EXPECT_EQ(b, 1.f);
    EXPECT_FALSE(victim.isActive());
    EXPECT_FALSE(second.isActive());
    frames(10);
    EXPECT_EQ(b, 1.f);
    EXPECT_EQ(tweens.count(), 0u);
}

} // namespace
