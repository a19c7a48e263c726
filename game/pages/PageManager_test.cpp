#include "game/pages/PageManager.hpp"

#include "engine/runtime/Engine.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace vb {
namespace {

TEST(PageManager, StoryNamesComeFromTheStoryTableAndDefaultOtherwise) {
    Engine e = Engine::forTests();
    std::ofstream(e.resources()->root() / "pixel_story_modeIDs.json")
        << R"({"0": {"modesID": [0, 1], "storyName": "Log Cabin", "isCoinUnlock": false, "unlockPrice": 0},
              "3": {"modesID": [7], "storyName": "Campfire", "isCoinUnlock": true, "unlockPrice": 300}})";
    // The page manager alone: it reads the story table when it wakes.
    const PageManager& pages = *e.runtime.scene.createObject("page manager")->addComponent<PageManager>();
    EXPECT_EQ(pages.GetModeNameByStoryID(0), "Log Cabin");
    EXPECT_EQ(pages.GetModeNameByStoryID(3), "Campfire");
    EXPECT_EQ(pages.GetModeNameByStoryID(1), "default");
    EXPECT_EQ(pages.GetModeNameByStoryID(-1), "default");
}

TEST(PageManager, ABrokenStoryTableIsNamedInTheError) {
    const std::string deep = std::string(65, '[') + std::string(65, ']');
    for (const char* text : {"[1, 2]", R"({"x": {"storyName": "A"}})", R"({"1": {"modesID": []}})", "{",
                             R"({"1": {"storyName": "A", "n": 1e309}})", deep.c_str()}) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(PageManager::parseStoryNames(text, "pixel_story_modeIDs", error));
        EXPECT_EQ(error.rfind("pixel_story_modeIDs: ", 0), 0u) << error;
    }
}

} // namespace
} // namespace vb
