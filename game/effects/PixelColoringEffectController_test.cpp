#include "game/effects/PixelColoringEffectController.hpp"

#include "engine/runtime/Engine.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

// Frames of 1/48 s until the object hides, counted from its showing.
int framesShown(Runtime& rt, GameObject* effect) {
    int n = 0;
    while (effect->activeSelf() && n < 500) {
        rt.runFrame();
        ++n;
    }
    return n;
}

TEST(PixelColoringEffectController, HidesItsObjectOneSecondAfterEachShowing) {
    Engine e = Engine::forTests();
    Runtime& rt = e.runtime;
    GameObject* effect = rt.scene.createObject("burst");
    effect->setActive(false);
    effect->addComponent<PixelColoringEffectController>();
    effect->setActive(true);
    // The wait starts in the frame after the showing and ends on the 48th frame.
    EXPECT_NEAR(framesShown(rt, effect), 49, 1);
    effect->setActive(true);
    EXPECT_NEAR(framesShown(rt, effect), 49, 1) << "again, as often as it is shown";

    // Hidden early by someone else and shown again: a whole second again.
    effect->setActive(true);
    for (int i = 0; i < 30; ++i) rt.runFrame();
    effect->setActive(false);
    for (int i = 0; i < 10; ++i) rt.runFrame();
    effect->setActive(true);
    EXPECT_NEAR(framesShown(rt, effect), 49, 1);
}

} // namespace
} // namespace vb
