/*
 * Checks how the home page maps a story id to a group index and a group name. One test puts the
 * group table straight into ResourcesManager, the other lets it be read from JSON files in the
 * assets. Both build the page through homePage, which must create ResourcesManager first because
 * the page takes its tables on waking.
 */
#include "game/pages/HomePageManager.hpp"

#include "game/pages/FoldableMenu.hpp"

#include "engine/runtime/Engine.hpp"
#include "game/story/ResourcesManager.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace vb {
namespace {

// The page with the keeper of the tables, which reads them from the assets
// when it wakes.
HomePageManager& homePage(Engine& e) {
    e.runtime.scene.createObject("services")->addComponent<ResourcesManager>();
    return *e.runtime.scene.createObject("home page")->addComponent<HomePageManager>();
}

TEST(HomePageManager, AStoryBelongsToTheFirstGroupThatHoldsIt) {
    Engine e = Engine::forTests();
    HomePageManager& home = homePage(e);
    ResourcesManager::Instance->groupInfo = {{0, 1}, {2, 1}, {3}};
    // The names are the group menus'.
    FoldableMenu& menu = *e.runtime.scene.createObject("menus")->addComponent<FoldableMenu>();
    home.foldableMenu = &menu;
    menu.groupNames = {"Forest", "Seaside"};
    struct Case {
        int story;
        const char* name;
    };
    // Story 1 sits in groups 0 and 1, and the lower index wins. Group 2 lies past the two menu
    // names, hence "default error"; 9 is in no group.
    for (const Case& c : {Case{1, "Forest"}, Case{2, "Seaside"}, Case{3, "default error"}, Case{9, "invalid storyid"}})
        EXPECT_EQ(home.GetGroupNameByStoryId(c.story), c.name) << c.story;
}

TEST(HomePageManager, TheGroupTableIsReadFromTheAssetsWhenThePageWakes) {
    Engine e = Engine::forTests();
    std::ofstream table(e.resources()->root() / "pixel_story_modeIDs.json");
    table << "{";
    for (int id = 0; id <= 6; ++id)
        table << (id ? ", " : "") << "\"" << id << "\": {\"modesID\": [" << id << "], \"storyName\": \"s" << id << "\"}";
    table << "}";
    // The stream must be closed before homePage runs, or the tables could be read while the text
    // is still buffered.
    table.close();
    std::ofstream(e.resources()->root() / "pixel_group_data.json") << "[[4, 5], [6]]";
    homePage(e);
    EXPECT_EQ(HomePageManager::Instance->groupInfo(), (std::vector<std::vector<int>>{{4, 5}, {6}}));
    EXPECT_EQ(HomePageManager::Instance->groupIndexOf(6), 1);
}

} // namespace
} // namespace vb
