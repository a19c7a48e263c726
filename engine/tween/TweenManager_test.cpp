/*
 * Checks how a manager handles its tweens as a group: when a new tween first gets time, the
 * queries and stops that go by target, and which manager the free functions reach. The fixture's
 * manager moves only when frames() is called. A tween spends its first update at its start value,
 * so step counts are written as 1 plus the steps that give time.
 */
#include "engine/tween/TweenManager.hpp"

#include "engine/runtime/Engine.hpp"

#include <gtest/gtest.h>

using namespace vb;

namespace {

constexpr float kStep = 1.f / 48.f;

struct Pin {
    float height = -105.f;
    float scale = 1.f;
};

class TweenManagerTest : public ::testing::Test {
protected:
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            tweens.update(kStep, kStep);
    }
    // The Pin's address is the key for queries by target, and the lambdas hold it by reference, so
    // it must stay in place while the tween is updated. 0.2 s is 9.6 steps, so the move ends in
    // the tenth.
    Tween raise(Pin& p, float height) {
        return tweens.to(
            &p, [&p] { return p.height; }, [&p](float h) { p.height = h; }, height, 0.2f);
    }
    Tween grow(Pin& p) {
        return tweens.to(
            &p, [&p] { return p.scale; }, [&p](float s) { p.scale = s; }, 2.f, 0.2f);
    }

    TweenManager tweens;
};

TEST_F(TweenManagerTest, TheClockStartsInTheFrameATweenIsMade) {
    // Made before this frame's update, or by a callback during it: that update
    // starts the tween without giving it time.
    float a = 0.f, b = 0.f;
    tweens
        .to(
            &a, [&] { return a; }, [&](float v) { a = v; }, 1.f, 1.f)
        .ease(Ease::Linear)
        .onComplete([&] {
            tweens
                .to(
                    &b, [&] { return b; }, [&](float v) { b = v; }, 1.f, 1.f)
                .ease(Ease::Linear);
        });
    frames(1 + 48); // a ends in the 48th update after its frame, and b is made then
    EXPECT_EQ(a, 1.f);
    EXPECT_EQ(b, 0.f);
    EXPECT_EQ(tweens.count(), 1u);
    // b had its starting frame in the update that ended a, so 47 steps leave it at 47/48.
    frames(47);
    EXPECT_LT(b, 1.f);
    frames(1);
    EXPECT_EQ(b, 1.f);
}

TEST_F(TweenManagerTest, AllTweensOfATarget) {
    Pin p, q;
    int completes = 0;
    raise(p, -85.f).onComplete([&] { ++completes; });
    grow(p).onComplete([&] { ++completes; });
    raise(q, -85.f);
    EXPECT_EQ(tweens.count(), 3u);
    EXPECT_TRUE(tweens.isTweening(&p));
    frames(1 + 2);

    tweens.completeAll(&p); // "finish its running tweens"
    EXPECT_EQ(p.height, -85.f);
    EXPECT_EQ(p.scale, 2.f);
    EXPECT_EQ(completes, 2);
    EXPECT_FALSE(tweens.isTweening(&p));
    EXPECT_TRUE(tweens.isTweening(&q));

    raise(p, -105.f);
    tweens.killAll(&q);
    EXPECT_FALSE(tweens.isTweening(&q));
    EXPECT_EQ(tweens.count(), 1u);
    const float qHeight = q.height;
    frames(20);
    EXPECT_EQ(p.height, -105.f);
    EXPECT_EQ(q.height, qHeight);
    EXPECT_FALSE(tweens.isTweening(nullptr));
}

TEST_F(TweenManagerTest, CompletingATargetLeavesTheTweensItsCallbacksMake) {
    // A pulse that starts its next round when one ends.
    Pin p;
    std::function<void()> pulse = [&] { grow(p).onComplete(pulse); };
    pulse();
    // The callback adds a round to the same target while completeAll works; completing that one
    // too would never end.
    tweens.completeAll(&p);
    EXPECT_EQ(p.scale, 2.f);
    EXPECT_EQ(tweens.count(), 1u); // the next round
    // With true the round is completed first, so its callback makes another; a plain kill would
    // leave none.
    tweens.killAll(&p, true);
    EXPECT_EQ(tweens.count(), 1u);
}

TEST_F(TweenManagerTest, KillAllStopsEverythingWithoutCallbacks) {
    Pin p, q;
    raise(p, 0.f).onComplete([] { FAIL(); });
    tweens.sequence().append(grow(q)).onComplete([] { FAIL(); });
    frames(1);
    tweens.killAll();
    EXPECT_EQ(tweens.count(), 0u);
    frames(20);
    EXPECT_EQ(p.height, -105.f);
}

TEST_F(TweenManagerTest, FreeFunctionsUseTheEnginesManager) {
    Engine outer = Engine::forTests();
    {
        Engine e = Engine::forTests();
        TweenManager& mine = e.runtime.tweens();
        Pin p;
        int done = 0;
        tweenTo(
            &p, [&] { return p.height; }, [&](float h) { p.height = h; }, -85.f, 0.2f);
        // The interval is 4.8 steps long, so the callback runs in the fifth, well before the tween
        // ends in the tenth.
        sequence().appendInterval(0.1f).appendCallback([&] { ++done; });
        EXPECT_EQ(&TweenManager::current(), &mine);
        EXPECT_EQ(mine.count(), 2u);
        for (int i = 0; i < 1 + 10; ++i) mine.update(kStep, kStep);
        EXPECT_EQ(p.height, -85.f);
        EXPECT_EQ(done, 1);
    }
    // The ended engine's manager is no longer current; the outer one's is, and works.
    EXPECT_EQ(&TweenManager::current(), &outer.runtime.tweens());
    TweenManager::current().update(kStep, kStep);
}

} // namespace
