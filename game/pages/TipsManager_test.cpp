#include "game/pages/TipsManager.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "game/coloring/ColoringTestWorld.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(TipsManager, ASecondToastEndsTheFirstAndRunsItsFullTime) {
    ColoringTestWorld w;
    TipsManager& tips = *TipsManager::Instance;
    GameObject* toast = w.rt->scene.find("canvas/tips/TipsGo");
    EXPECT_FALSE(toast->activeSelf());
    tips.Show("first");
    w.advance(0.8);
    EXPECT_GT(toast->transform()->localPosition().y, 0.f); // rising
    tips.Show("second");
    EXPECT_EQ(tips.inspectState()["text"], "second");
    EXPECT_EQ(toast->transform()->localPosition().y, 0.f);
    EXPECT_TRUE(toast->activeSelf());
    w.advance(1.05);
    EXPECT_TRUE(toast->activeSelf());
    w.advance(0.1);
    EXPECT_FALSE(toast->activeSelf());
    EXPECT_FLOAT_EQ(toast->transform()->localPosition().y, 100.f);
    EXPECT_EQ(tips.shows(), 2);
}

} // namespace
} // namespace vb
