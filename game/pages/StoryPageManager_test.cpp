#include "game/pages/StoryPageManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "game/coloring/ColoringTestWorld.hpp"
#include "game/pages/SwitchPagesManager.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(StoryPageManager, FinishOneMarksTheModeAndCountsEveryFinish) {
    ColoringTestWorld w;
    StoryPageManager& page = *StoryPageManager::Instance;
    page.Show(2, "Forest", {7, 8});
    Automation::drainEvents();
    page.FinishOne(8);
    page.FinishOne(8);
    EXPECT_EQ(w.kv().getInt("8_status", 0), 1);
    EXPECT_FALSE(w.kv().has("7_status"));
    EXPECT_EQ(w.kv().getInt("tessmora_finished_modes_count", 0), 2);
    const nlohmann::json props = Automation::drainEvents()["userProperties"];
    ASSERT_EQ(props.size(), 2u);
    EXPECT_EQ(props[1], (nlohmann::json{{"name", "diorama_count"}, {"value", "2"}}));

    Log::Capture log;
    page.FinishOne(9);
    EXPECT_TRUE(log.contains(LogLevel::Error, "the mode 9 dose not exist in this story"));
    EXPECT_FALSE(w.kv().has("9_status"));
    EXPECT_EQ(w.kv().getInt("tessmora_finished_modes_count", 0), 2);
}

TEST(StoryPageManager, ShowingAgainReopensTheLastStoryAndEndsTheTransition) {
    ColoringTestWorld w;
    StoryPageManager& page = *StoryPageManager::Instance;
    {
        Log::Capture log;
        page.Show();
        EXPECT_TRUE(log.contains(LogLevel::Error, "the stroy you entered is null"));
        EXPECT_FALSE(page.shown());
    }
    page.Show(2, "Forest", {7});
    page.Hide();
    SwitchPagesManager::Instance->Show([&] { page.Show(); });
    w.advance(0.4);
    EXPECT_TRUE(page.shown());
    EXPECT_TRUE(page.isopened);
    EXPECT_EQ(page.CurrStoryID(), 2);
    w.advance(1.5);
    EXPECT_FALSE(w.rt->scene.find("canvas/switch pages/bg")->activeSelf());
}

} // namespace
} // namespace vb
