#include "game/pages/HomePageManager.hpp"

#include "engine/runtime/Engine.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace vb {
namespace {

// The page alone: it reads its group table from the assets when it wakes.
HomePageManager& homePage(Engine& e) {
    return *e.runtime.scene.createObject("home page")->addComponent<HomePageManager>();
}

TEST(HomePageManager, AStoryBelongsToTheFirstGroupThatHoldsIt) {
    Engine e = Engine::forTests();
    HomePageManager& home = homePage(e);
    home.groupInfo = {{0, 1}, {2, 1}, {3}};
    home.groupNames = {"Forest", "Seaside"};
    struct Case {
        int story;
        const char* name;
    };
    for (const Case& c : {Case{1, "Forest"}, Case{2, "Seaside"}, Case{3, "default error"}, Case{9, "invalid storyid"}})
        EXPECT_EQ(home.GetGroupNameByStoryId(c.story), c.name) << c.story;
}

TEST(HomePageManager, TheGroupTableIsAnArrayOfArraysOfStoryIds) {
    struct Case {
        const char* text;
        bool ok;
        const char* why;
    };
    const Case cases[] = {
        {"[[0, 1], [], [2]]", true, ""},
        {"[[0], \"1\"]", false, "group 1 is not an array"},
        {"[[0, 1.5]]", false, "group 0 holds 1.5"},
        {"{\"0\": [1]}", false, "expected an array"},
        {"[[0]", false, "not JSON"},
        // An unsigned id that a signed read would wrap round to -1.
        {"[[0, 18446744073709551615]]", false, "group 0 holds 18446744073709551615"},
        {"[[0, 2147483648]]", false, "group 0 holds 2147483648"},
        {"[[1e309]]", false, "not JSON (" },
        {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[0]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
         false, "nested deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto table = HomePageManager::parseGroupTable(c.text, "pixel_group_data", error);
        EXPECT_EQ(table.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*table, (std::vector<std::vector<int>>{{0, 1}, {}, {2}}));
        } else {
            EXPECT_NE(error.find("pixel_group_data: "), std::string::npos) << error;
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
        }
    }
}

TEST(HomePageManager, TheGroupTableIsReadFromTheAssetsWhenThePageWakes) {
    Engine e = Engine::forTests();
    std::ofstream(e.resources()->root() / "pixel_group_data.json") << "[[4, 5], [6]]";
    homePage(e);
    EXPECT_EQ(HomePageManager::Instance->groupInfo, (std::vector<std::vector<int>>{{4, 5}, {6}}));
    EXPECT_EQ(HomePageManager::Instance->groupIndexOf(6), 1);
}

} // namespace
} // namespace vb
