/*
 * Steps a test engine's clock frame by frame and checks the scale, position and counters that a
 * page's pop-in and a button's pulse and streak have reached at chosen moments. One fixture owns
 * the engine and a canvas; a second builds on it a button with a streak and a badge. Each test
 * shows or hides an object, lets time pass with advance() and compares, so every check depends on
 * the time that the calls before it used up.
 */
#include "game/pages/ButtonScaleAni.hpp"
#include "game/pages/PageShowAni.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Mask.hpp"
#include "engine/ui/RectTransform.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

// The members are built in the order written: rt refers into e and canvas is made through rt, so
// they must not be reordered.
struct PageAnimations : ::testing::Test {
    Engine e = Engine::forTests();
    Runtime& rt = e.runtime;
    GameObject* canvas = rt.scene.createObject<RectTransform>("canvas");
    PageAnimations() { canvas->addComponent<Canvas>(); }

    GameObject* element(const char* name, GameObject* parent, glm::vec2 size) {
        GameObject* o = rt.scene.createObject<RectTransform>(name, parent);
        // The cast holds because the object was created with a RectTransform just above.
        static_cast<RectTransform*>(o->transform())->setSizeDelta(size);
        return o;
    }
    // Runs frames until `seconds` more have passed (the clock steps 1/48 s).
    void advance(double seconds) {
        // The 1e-9 keeps rounding in the summed clock from costing an extra frame. Time still
        // rounds up to whole frames: 0.1 s is 4.8 steps, so 5 frames run.
        const double end = rt.clock.time() + seconds - 1e-9;
        while (rt.clock.time() < end) rt.runFrame();
    }
};

void expectScale(const GameObject* o, glm::vec3 s, const char* when) {
    const glm::vec3 got = o->transform()->localScale();
    // The tolerance leaves room for a frame that lands up to 1/48 s past the moment asked for.
    EXPECT_NEAR(got.x, s.x, 0.02f) << when;
    EXPECT_NEAR(got.y, s.y, 0.02f) << when;
    EXPECT_NEAR(got.z, s.z, 0.02f) << when;
}

TEST_F(PageAnimations, APagePopsInEachTimeItIsShown) {
    GameObject* page = element("page", canvas, {800, 600});
    page->setActive(false);
    page->addComponent<PageShowAni>();
    for (int showing = 0; showing < 2; ++showing) {
        page->setActive(true);
        expectScale(page, glm::vec3(0.05f), "at once");
        advance(0.1);
        expectScale(page, glm::vec3(0.05f), "waiting 0.12 s");
        // With the 0.1 s before, 0.02 completes the 0.12 s wait; 0.25 is the swelling.
        advance(0.02 + 0.25);
        expectScale(page, {1.05f, 1.f, 1.f}, "swelled");
        advance(0.2);
        expectScale(page, {0.95f, 1.05f, 1.f}, "squeezed");
        advance(0.1);
        expectScale(page, {1.f, 1.f, 1.f}, "settled");
        // Hidden half-way, then shown again: the pop-in starts over.
        page->setActive(false);
        // A scale of 0.5 left behind makes the next round's first check prove that showing the
        // page sets 0.05 again.
        page->transform()->setLocalScale(glm::vec3(0.5f));
    }
}

struct PulsingButton : PageAnimations {
    GameObject* button = element("video", canvas, {300, 120});
    GameObject* streak = element("light", button, {40, 160});
    GameObject* badge = element("ad", button, {40, 40});
    ButtonScaleAni* ani = nullptr;
    PulsingButton() {
        button->addComponent<Image>();
        streak->addComponent<Image>();
        streak->transform()->setLocalPosition({0, 12, 0});
        // Hidden before the component joins it, so that _light and adMark are set by the first
        // showing.
        button->setActive(false);
        ani = button->addComponent<ButtonScaleAni>();
        ani->_light = streak->getComponent<Image>();
        ani->adMark = badge;
    }
};

TEST_F(PulsingButton, PulsesAndSweepsWhileShownAndStopsAfterTheCycleWhenHidden) {
    button->setActive(true);
    EXPECT_TRUE(button->getComponent<Mask>()) << "the streak is clipped to the button";
    EXPECT_FALSE(badge->activeSelf());
    EXPECT_FLOAT_EQ(ani->_y, 12.f);
    // The streak starts beyond the left edge: half the button plus half the streak.
    EXPECT_FLOAT_EQ(streak->transform()->localPosition().x, -170.f);

    advance(0.4);
    expectScale(button, glm::vec3(0.92f), "shrunk");
    advance(0.15 + 0.6);
    expectScale(button, glm::vec3(1.f), "back");
    // 0.4 + 0.75 = 1.15 s were already asked for, so this reaches 1.6 s of the showing. In frames
    // that is 20 + 36 + 22 = 78, or 1.625 s.
    advance(1.6 - 1.15);
    EXPECT_EQ(ani->sweeps(), 2) << "the second sweep has begun";
    EXPECT_FLOAT_EQ(streak->transform()->localPosition().x, -170.f);
    EXPECT_FLOAT_EQ(streak->transform()->localPosition().y, 12.f);
    EXPECT_EQ(ani->pulses(), 2);

    advance(0.3);
    button->setActive(false);
    advance(3);
    EXPECT_EQ(ani->pulses(), 2) << "no cycle after the hidden one";
    EXPECT_EQ(ani->sweeps(), 2);
    expectScale(button, glm::vec3(1.f), "the last pulse ended at full size");
    EXPECT_FLOAT_EQ(streak->transform()->localPosition().x, -170.f) << "the streak rests at the left";

    // Shown again before a cycle could end: one loop, not two.
    button->setActive(true);
    advance(0.2);
    button->setActive(false);
    button->setActive(true);
    advance(1.25);
    // 2 earlier pulses + 1 for each of the two showings + 1 next cycle = 5. A loop surviving from
    // the first showing would add more.
    EXPECT_EQ(ani->pulses(), 5) << "the two showings' first pulses, then one next pulse";
}

TEST_F(PulsingButton, WithoutScalingOnlyTheStreakMovesAndDestroyingStopsOnlyItsOwnTweens) {
    ani->needDoScale = false;
    button->setActive(true);
    advance(1);
    expectScale(button, glm::vec3(1.f), "never scaled");
    EXPECT_EQ(ani->pulses(), 0);
    GameObject* other = element("other", canvas, {10, 10});
    TweenManager::current().sequence().appendInterval(10.f).setTarget(other);
    // Counted with the other object's 10 s sequence already in, so losing exactly one tween means
    // that only the sweep went.
    const std::size_t running = TweenManager::current().count();
    rt.scene.destroy(button);
    advance(0.05);
    EXPECT_TRUE(TweenManager::current().isTweening(other)) << "another object's tween plays on";
    EXPECT_EQ(TweenManager::current().count(), running - 1) << "the streak's sweep is gone";
}

} // namespace
} // namespace vb
