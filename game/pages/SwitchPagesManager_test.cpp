#include "game/pages/SwitchPagesManager.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

// The page cover alone, wired as the main scene wires it: under "switch
// pages" the white cover "bg", the two circles and "_animation", all hidden.
struct Cover {
    struct World {
        Engine e = Engine::forTests();
        void advance(double seconds) {
            const double end = e.runtime.clock.time() + seconds;
            while (e.runtime.clock.time() + 1e-9 < end) e.runtime.runFrame();
        }
        void frames(int n) {
            for (int i = 0; i < n; ++i) e.runtime.runFrame();
        }
    } w;
    Scene& scene = w.e.runtime.scene;
    GameObject* root = scene.createObject<RectTransform>("switch pages");
    GameObject* bg = part("bg", {1.f, 1.f, 1.f, 0.f});
    GameObject* circleBg = part("circle_bg");
    GameObject* circle = part("circle");
    GameObject* anim = part("_animation", {1.f, 1.f, 1.f, 0.f});
    SwitchPagesManager& pages = wire();

    GameObject* part(const char* name, glm::vec4 color = glm::vec4(1.f)) {
        GameObject* o = scene.createObject<RectTransform>(name, root);
        o->addComponent<Image>()->color = color;
        o->setActive(false);
        return o;
    }
    SwitchPagesManager& wire() {
        root->setActive(false); // references in place before it wakes
        auto* m = root->addComponent<SwitchPagesManager>();
        m->bg = bg->getComponent<Image>();
        m->circle_bg = circleBg->getComponent<Image>();
        m->circle = circle->getComponent<Image>();
        m->_animation = anim;
        root->setActive(true);
        return *m;
    }
    float alpha() const { return bg->getComponent<Image>()->color.a; }
};

TEST(SwitchPagesManager, TheCallbackRunsOnceTheScreenIsWhite) {
    Cover c;
    EXPECT_FALSE(c.bg->activeSelf());
    int calls = 0;
    float alphaAtCall = -1.f;
    c.pages.Show([&] {
        ++calls;
        alphaAtCall = c.alpha();
    });
    EXPECT_TRUE(c.bg->activeSelf());
    EXPECT_TRUE(c.anim->activeSelf());
    EXPECT_TRUE(c.pages.isCovering());
    c.w.advance(0.3);
    EXPECT_EQ(calls, 0);
    c.w.advance(0.06);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(alphaAtCall, 1.f);
    EXPECT_FALSE(c.pages.isCovering());
    c.w.advance(2.0);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(c.bg->activeSelf()); // the cover stays until a page takes it away
}

TEST(SwitchPagesManager, HideWaitsForTheCoverThenFadesItOutHalfASecondLater) {
    Cover c;
    c.pages.Show(nullptr);
    c.w.advance(0.1);
    c.pages.Hide();
    c.w.advance(0.25); // the cover is white now
    EXPECT_FLOAT_EQ(c.alpha(), 1.f);
    c.w.advance(0.5);
    EXPECT_TRUE(c.bg->activeSelf());
    EXPECT_LT(c.alpha(), 1.f);
    c.w.advance(0.4);
    EXPECT_FALSE(c.bg->activeSelf());
    EXPECT_FALSE(c.anim->activeSelf());
}

// The mark over the cover never shows over the page the cover fades in over:
// at no frame is it more opaque than the cover, also when the new page takes
// the cover away before it is full.
TEST(SwitchPagesManager, TheMarkNeverShowsOverAHalfCoveredPage) {
    for (double hideAt : {-1.0, 0.0, 0.05, 0.2, 0.5}) {
        SCOPED_TRACE(hideAt);
        Cover c;
        Image* mark = c.anim->getComponent<Image>();
        c.pages.Show(nullptr);
        bool hidden = false;
        for (int frame = 0; frame < 120; ++frame) {
            if (!hidden && hideAt >= 0 && frame / 48.0 >= hideAt) {
                c.pages.Hide();
                hidden = true;
            }
            c.w.frames(1);
            if (c.anim->activeInHierarchy() && c.bg->activeInHierarchy()) {
                ASSERT_LE(mark->color.a, c.alpha() + 1e-4f) << "frame " << frame;
            }
            if (c.anim->activeInHierarchy() && !c.bg->activeInHierarchy()) {
                ASSERT_EQ(mark->color.a, 0.f) << "frame " << frame;
            }
        }
    }
}

TEST(SwitchPagesManager, HideWithoutACoverDoesNothing) {
    Cover c;
    Log::Capture log;
    c.pages.Hide();
    c.w.advance(1.0);
    EXPECT_FALSE(c.bg->activeSelf());
    EXPECT_FALSE(c.anim->activeSelf());
    EXPECT_FALSE(log.contains(LogLevel::Info, "will hide the animation"));
}

} // namespace
} // namespace vb
