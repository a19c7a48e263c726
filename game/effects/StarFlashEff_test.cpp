/*
 * Watches one star over simulated time: its random start, the bounds of both loops, the timing of
 * a flash cycle, and the standstill once it is hidden. The fixture adds the effect to a hidden
 * star, so nothing runs until a test shows it. Times are compared with a margin of a frame, 1/48
 * s, because values change only from frame to frame.
 */
#include "game/effects/StarFlashEff.hpp"

#include "engine/core/Random.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vb {
namespace {

class StarTwinkle : public ::testing::Test {
protected:
    StarTwinkle() {
        // The fixed seed makes the random start the same on each run, which the timing test needs
        // in order to be repeatable.
        Random::seed(11);
        star = rt.scene.createObject<RectTransform>("star");
        img = star->addComponent<Image>();
        star->setActive(false);
        star->addComponent<StarFlashEff>();
    }
    Engine e = Engine::forTests();
    Runtime& rt = e.runtime;
    GameObject* star = nullptr;
    Image* img = nullptr;
};

TEST_F(StarTwinkle, StartsFromARandomLookAndCyclesBetweenItsBounds) {
    star->setActive(true);
    const float scale0 = star->transform()->localScale().x;
    EXPECT_GE(scale0, StarFlashEff::kSmall);
    EXPECT_LE(scale0, StarFlashEff::kLarge);
    EXPECT_EQ(star->transform()->localScale(), glm::vec3(scale0)) << "uniform on all axes";
    EXPECT_EQ(glm::vec3(img->color), glm::vec3(1.f));
    EXPECT_GE(img->color.a, StarFlashEff::kLow);
    EXPECT_LE(img->color.a, StarFlashEff::kHigh);

    // The minima start above the possible values and the maxima below them, so the first frame
    // replaces all four.
    float aMin = 2.f, aMax = -1.f, sMin = 9.f, sMax = -1.f;
    for (int i = 0; i < 48 * 8; ++i) { // eight seconds: several cycles of both
        rt.runFrame();
        aMin = std::min(aMin, img->color.a);
        aMax = std::max(aMax, img->color.a);
        const float s = star->transform()->localScale().x;
        sMin = std::min(sMin, s);
        sMax = std::max(sMax, s);
    }
    EXPECT_NEAR(aMin, 0.5f, 0.01f);
    EXPECT_NEAR(aMax, 1.f, 0.01f);
    EXPECT_NEAR(sMin, 0.5f, 0.01f);
    EXPECT_NEAR(sMax, 1.5f, 0.01f);
}

// A full cycle from alpha a: up to 1 in 1 - a seconds, down to 0.5 in 0.5 s.
TEST_F(StarTwinkle, AFlashCycleTakesTheTimeItsStartLeaves) {
    star->setActive(true);
    const float a = img->color.a;
    // From an alpha of 1 the first leg would fall instead of rise, and the times below would not
    // apply.
    ASSERT_LT(a, 1.f);
    // No frame has run before the showing, so the clock's time is also the star's. With a = 0.7
    // the rise takes 0.3 s, and the looks fall at about 0.28, 0.32 and 0.82 s.
    const double rise = 1.0 - a;
    while (rt.clock.time() < rise - 1.0 / 48.0) rt.runFrame();
    EXPECT_LT(img->color.a, 1.f);
    while (rt.clock.time() < rise + 1.0 / 48.0) rt.runFrame();
    // The return leg may already have begun by this frame, so the bound lies a little under 1.
    EXPECT_GT(img->color.a, 0.97f);
    while (rt.clock.time() < rise + 0.5 + 1.0 / 48.0) rt.runFrame();
    EXPECT_LT(img->color.a, 0.53f);
}

TEST_F(StarTwinkle, HiddenItStopsAndTurnsOpaqueWhite) {
    star->setActive(true);
    for (int i = 0; i < 20; ++i) rt.runFrame();
    star->setActive(false);
    EXPECT_EQ(img->color, glm::vec4(1.f));
    // Hiding does not reset the scale, so the test compares it with the value it stopped at, not
    // with 1.
    const glm::vec3 scale = star->transform()->localScale();
    for (int i = 0; i < 20; ++i) rt.runFrame();
    EXPECT_EQ(star->transform()->localScale(), scale) << "no cycle runs while hidden";
    EXPECT_EQ(img->color, glm::vec4(1.f));
}

} // namespace
} // namespace vb
