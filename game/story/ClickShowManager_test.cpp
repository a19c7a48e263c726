/*
 * Runs the hint manager and the pulsing story light inside a StoryTestWorld, advancing its clock
 * and comparing positions, alpha and intensity with values worked out by hand. The hint tests use
 * the same projection as the code but write the overlay's 1080x1920 units as literals, so an error
 * in measuring the screen shows up.
 */
#include "game/story/ClickShowManager.hpp"

#include "engine/core/Clock.hpp"
#include "engine/render/Light.hpp"
#include "game/story/PixelStoryLightFade.hpp"
#include "game/story/StoryTestWorld.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(ClickShowManager, SixHintsGrowThePoolOfFiveAndEachFollowsItsOwnPoint) {
    StoryTestWorld w(modeNumbers(6));
    EXPECT_EQ(w.hints->tipGOs.size(), 5u);
    // All six modes are finished before Show, which then asks for a hint for each: five come from
    // the pool and the sixth is a new copy.
    for (int id = 0; id < 6; ++id) w.finish(id);
    w.story->Show();
    w.e.runtime.runFrame();
    ASSERT_EQ(w.hints->activeTipGos.size(), 6u);
    EXPECT_EQ(w.hints->tipGOs.size(), 6u);
    // Each hint sits over its anchor's viewport position, in UI units.
    const Camera* cam = Camera::main();
    for (int id = 0; id < 6; ++id) {
        const glm::vec3 v = cam->worldToViewportPoint(w.anchor(id)->position());
        const auto* rt = static_cast<RectTransform*>(w.hints->tipOf(w.anchor(id))->transform());
        EXPECT_NEAR(rt->anchoredPosition().x, v.x * 1080.f, 0.01f) << id;
        EXPECT_NEAR(rt->anchoredPosition().y, v.y * 1920.f, 0.01f) << id;
    }
    // Revealing one mode hides its hint only; the others keep following.
    GameObject* third = w.hints->tipOf(w.anchor(2));
    // third was fetched beforehand because tipOf no longer finds the hint once the mode is shown.
    w.story->ShowMode(2);
    EXPECT_FALSE(third->activeSelf());
    EXPECT_EQ(w.hints->activeTipGos.size(), 5u);
    EXPECT_EQ(w.hints->tipOf(w.anchor(2)), nullptr);
    auto placed = [&] { return static_cast<RectTransform*>(w.hints->tipOf(w.anchor(0))->transform())->anchoredPosition(); };
    const glm::vec2 before = placed();
    w.advance(0.6); // the diorama turns and moves to the revealed mode
    const glm::vec2 after = placed();
    // Guards the two checks that follow: had nothing moved, they would pass even if hints were
    // placed just once.
    EXPECT_NE(before, after);
    const glm::vec3 v = cam->worldToViewportPoint(w.anchor(0)->position());
    EXPECT_NEAR(after.x, v.x * 1080.f, 0.01f);
    EXPECT_NEAR(after.y, v.y * 1920.f, 0.01f);
    // Hidden copies stay in the pool for the next hints.
    w.hints->StopUpdate();
    EXPECT_EQ(w.hints->getFirstActiveTipImg(), nullptr);
    EXPECT_EQ(w.hints->tipGOs.size(), 6u);
    w.hints->stopOneUpdate(w.anchor(0)); // no hint follows it: nothing
}

TEST(ClickShowManager, ATappedHintRunsOnlyItsNewHandler) {
    StoryTestWorld w({1});
    int first = 0, second = 0;
    w.hints->SetState(w.anchor(0), [&] { ++first; });
    GameObject* tip = w.hints->getFirstActiveTipImg();
    w.hints->StopUpdate();
    w.hints->SetState(w.anchor(0), [&] { ++second; });
    // Pins down that the copy is the same one; with a fresh copy the handler counts below would
    // prove nothing about clearing.
    ASSERT_EQ(w.hints->getFirstActiveTipImg(), tip); // the same copy, reused
    tip->getComponent<Button>()->onClick.invoke();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(ClickShowManager, TheWhiteCoverCallsBackWhenWhiteAndHidesAfterItsWayOut) {
    StoryTestWorld w({1});
    Image* cover = w.hints->switchBg.get();
    EXPECT_FALSE(cover->gameObject()->activeSelf());
    const double start = w.now();
    // Stays at -1 if the callback does not run, which puts the difference below far outside its
    // tolerance.
    double showed = -1;
    w.hints->showSwitchBg(0.8f, [&] { showed = w.now(); });
    EXPECT_TRUE(cover->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(cover->color.a, 0.f);
    const double hidden = w.timeWhen([&] { return !cover->gameObject()->activeSelf(); });
    // Within two frames: a tween's clock starts in the frame after it is made.
    const double frames2 = 2.0 / Clock::kDefaultFrameRate;
    EXPECT_NEAR(showed - start, 0.8, frames2);
    // 0.8 s in, 0.5 s white and 0.8 s out add up to 2.1 s.
    EXPECT_NEAR(hidden - start, 2.1, frames2);
    EXPECT_LT(showed - start, 0.8 + frames2);
    EXPECT_FLOAT_EQ(cover->color.a, 0.f);
}

TEST(PixelStoryLightFade, PulsesBetweenItsBoundsOrAroundTheLightsOwnIntensity) {
    struct Case {
        float min, max;
        float low, high;
    };
    // A bound of 0 means it is derived from the light's own intensity of 0.8: 0.56 is 0.7 times
    // that and 1.04 is 1.3 times. The third case sets the minimum alone, so the two bounds are
    // chosen independently.
    for (const Case& c : {Case{0.2f, 1.5f, 0.2f, 1.5f}, Case{0.f, 0.f, 0.56f, 1.04f}, Case{0.3f, 0.f, 0.3f, 1.04f}}) {
        SCOPED_TRACE(c.min);
        StoryTestWorld w({1});
        GameObject* lamp = w.scene.createObject("lamp");
        // Kept inactive while it is set up, so the fade first starts with the intensity and bounds
        // already in place.
        lamp->setActive(false);
        auto* light = lamp->addComponent<Light>();
        light->intensity = 0.8f;
        auto* fade = lamp->addComponent<PixelStoryLightFade>();
        fade->minIntensity = c.min;
        fade->maxIntensity = c.max;
        lamp->setActive(true);
        // The pulse goes down first: low after one second, high after two, low again after three.
        w.advance(1.0);
        EXPECT_NEAR(light->intensity, c.low, 0.02f);
        w.advance(1.0);
        EXPECT_NEAR(light->intensity, c.high, 0.02f);
        w.advance(1.0); // and again
        EXPECT_NEAR(light->intensity, c.low, 0.02f);
        // Switching the lamp off must end the sequence and leave the light at the value it had
        // reached, not restore the original one.
        lamp->setActive(false);
        EXPECT_FALSE(fade->seq.isActive());
        const float stopped = light->intensity;
        w.advance(0.5);
        EXPECT_EQ(light->intensity, stopped);
    }
}

} // namespace
} // namespace vb
