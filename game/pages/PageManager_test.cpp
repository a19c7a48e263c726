/*
 * Checks that a story id becomes its name through tables written into the test engine's resource
 * folder, and that "default" comes back when the entry or the whole table is absent.
 */
#include "game/pages/PageManager.hpp"

#include "engine/runtime/Engine.hpp"
#include "game/story/ResourcesManager.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace vb {
namespace {

TEST(PageManager, StoryNamesComeFromTheStoryTableAndDefaultOtherwise) {
    Engine e = Engine::forTests();
    // The unnamed stream closes at the end of its statement, so the file is complete before
    // ResourcesManager is created below.
    std::ofstream(e.resources()->root() / "pixel_story_modeIDs.json")
        << R"({"0": {"modesID": [0, 1], "storyName": "Log Cabin", "isCoinUnlock": false, "unlockPrice": 0},
              "1": {"modesID": [2], "storyName": "Pond", "isCoinUnlock": false, "unlockPrice": 0},
              "2": {"modesID": [3], "storyName": "Barn", "isCoinUnlock": false, "unlockPrice": 0},
              "3": {"modesID": [7], "storyName": "Campfire", "isCoinUnlock": true, "unlockPrice": 300}})";
    std::ofstream(e.resources()->root() / "pixel_group_data.json") << "[[0, 1, 2, 3]]";
    // The tables' keeper, then the page manager, which asks it.
    e.runtime.scene.createObject("services")->addComponent<ResourcesManager>();
    const PageManager& pages = *e.runtime.scene.createObject("page manager")->addComponent<PageManager>();
    EXPECT_EQ(pages.GetModeNameByStoryID(0), "Log Cabin");
    EXPECT_EQ(pages.GetModeNameByStoryID(3), "Campfire");
    EXPECT_EQ(pages.GetModeNameByStoryID(4), "default");
    // A negative id needs no check of its own: it finds no entry, just as 4 does.
    EXPECT_EQ(pages.GetModeNameByStoryID(-1), "default");
}

TEST(PageManager, WithoutTheTablesEveryStoryIsNamedDefault) {
    Engine e = Engine::forTests();
    // No ResourcesManager is created here, so the lookup stops at the missing instance.
    const PageManager& pages = *e.runtime.scene.createObject("page manager")->addComponent<PageManager>();
    EXPECT_EQ(pages.GetModeNameByStoryID(0), "default");
}

} // namespace
} // namespace vb
