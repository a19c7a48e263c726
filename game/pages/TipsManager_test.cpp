/*
 * Runs the toast on a test engine, frame by frame, to check that a second Show restarts the wait
 * and the rise instead of inheriting what was left of the first.
 */
#include "game/pages/TipsManager.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

// The toast alone, wired as the main scene wires it: "tips" with the toast
// "TipsGo" and its line of text.
struct Tips {
    Engine e = Engine::forTests();
    Scene& scene = e.runtime.scene;
    GameObject* root = scene.createObject<RectTransform>("tips");
    GameObject* toast = scene.createObject<RectTransform>("TipsGo", root);
    Text* line = scene.createObject<RectTransform>("text", toast)->addComponent<Text>();
    // Members are initialised in the order they are declared, so this one stays after the objects
    // wire() uses.
    TipsManager& tips = wire();

    TipsManager& wire() {
        root->setActive(false); // references in place before it wakes
        auto* t = root->addComponent<TipsManager>();
        t->TipsGo = toast;
        t->tipsText = line;
        root->setActive(true);
        return *t;
    }
    void advance(double seconds) {
        // The loop's small tolerance keeps a rounding error from costing an extra frame.
        const double end = e.runtime.clock.time() + seconds;
        while (e.runtime.clock.time() + 1e-9 < end) e.runtime.runFrame();
    }
};

TEST(TipsManager, ASecondToastEndsTheFirstAndRunsItsFullTime) {
    Tips w;
    TipsManager& tips = *TipsManager::Instance;
    EXPECT_EQ(&tips, &w.tips);
    GameObject* toast = w.toast;
    EXPECT_FALSE(toast->activeSelf());
    tips.Show("first");
    // 0.6 s of waiting and 0.2 s of the 0.5 s rise.
    w.advance(0.8);
    EXPECT_GT(toast->transform()->localPosition().y, 0.f); // rising
    tips.Show("second");
    EXPECT_EQ(tips.inspectState()["text"], "second");
    EXPECT_EQ(toast->transform()->localPosition().y, 0.f);
    EXPECT_TRUE(toast->activeSelf());
    // Just short of the full 1.1 s; the first toast's sequence, had it survived, would have hidden
    // the object 0.3 s after the second Show.
    w.advance(1.05);
    EXPECT_TRUE(toast->activeSelf());
    w.advance(0.1);
    EXPECT_FALSE(toast->activeSelf());
    EXPECT_FLOAT_EQ(toast->transform()->localPosition().y, 100.f);
    EXPECT_EQ(tips.shows(), 2);
}

} // namespace
} // namespace vb
