#include "game/pages/TopicPageManager.hpp"

#include "engine/core/GameObject.hpp"
#include "game/coloring/ColoringTestWorld.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(TopicPageManager, AModelCardCoversTheScreenThenEntersTheModel) {
    ColoringTestWorld w;
    PixelBuilderModel::AllShapes_topic["Home"] = {ColoringTestWorld::layers({{0}}), ColoringTestWorld::layers({{0, 1}})};
    TopicPageManager& page = *TopicPageManager::Instance;
    page.currTopicId = "Home";
    page.Show();
    EXPECT_TRUE(page.shown());
    EXPECT_FALSE(w.rt->scene.find("canvas/bottom btns")->activeSelf());
    EXPECT_TRUE(page.inspectState()["gridShown"].get<bool>());
    page.onClickModelCard("Home", 1);
    EXPECT_TRUE(page.shown()); // not before the screen is white
    w.advance(0.4);
    EXPECT_FALSE(page.shown());
    w.settle();
    EXPECT_TRUE(w.game().modelOpen());
    EXPECT_EQ(w.game().topicId_Index, "Home_1");
    EXPECT_EQ(w.game().totalCubesCount, 2);

    // Back: the same topic's grid again, refreshed.
    const int refreshes = page.refreshes();
    w.game().ReturnLevelsPanel();
    w.advance(0.4);
    EXPECT_TRUE(page.shown());
    EXPECT_EQ(page.refreshes(), refreshes + 1);
    w.advance(1.5);
    EXPECT_FALSE(w.rt->scene.find("canvas/switch pages/bg")->activeSelf());
}

} // namespace
} // namespace vb
