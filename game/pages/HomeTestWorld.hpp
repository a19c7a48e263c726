#pragma once
// HomeTestWorld: the whole main scene with a story table and a group table
// made in the test, for the home page's and the group menus' tests. Story i
// is named "Story i"; its stories are small objects registered as loaded
// (no template is read).
//
//   HomeTestWorld w({{{0, 1}}, {{2}}, {{3}, true, 300}}, {{0}, {1, 2}}, {"Forest", "Seaside"});
//   w.finishStory(0);
//   w.show();                       // the home page shown, its first build done
//   w.tap(2);                       // a tap on story 2's card
//
// Test code only: nothing in the game includes it.

#include "engine/core/GameObject.hpp"
#include "engine/ui/Button.hpp"
#include "game/pages/FoldableMenu.hpp"
#include "game/pages/HomeCardController.hpp"
#include "game/pages/HomePageManager.hpp"
#include "game/pages/StoryPageTestWorld.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vb {

class HomeTestWorld : public ColoringTestWorld {
public:
    struct StoryRow {
        std::vector<int> modes;
        bool coin = false;
        int price = 0;
    };

    HomeTestWorld(const std::vector<StoryRow>& stories, const std::vector<std::vector<int>>& groups,
                  const std::vector<std::string>& names, bool tutorialDone = true)
        : ColoringTestWorld(tutorialDone), rows(stories) {
        nlohmann::json table = nlohmann::json::object();
        for (std::size_t i = 0; i < stories.size(); ++i)
            table[std::to_string(i)] = {{"modesID", stories[i].modes},
                                        {"storyName", name(static_cast<int>(i))},
                                        {"isCoinUnlock", stories[i].coin},
                                        {"unlockPrice", stories[i].price}};
        put("pixel_story_modeIDs.json", table.dump());
        put("pixel_group_data.json", nlohmann::json(groups).dump());
        res().loadTables(); // the scene's resources woke before the tables were there
        for (std::size_t i = 0; i < stories.size(); ++i)
            makeTestStory(rt->scene, static_cast<int>(i), name(static_cast<int>(i)), stories[i].modes);
        menu().groupNames = names;
    }

    static std::string name(int storyId) { return "Story " + std::to_string(storyId); }
    HomePageManager& home() { return *HomePageManager::Instance; }
    FoldableMenu& menu() { return *FoldableMenu::Instance; }
    ResourcesManager& res() { return *ResourcesManager::Instance; }
    StoryPageManager& page() { return *StoryPageManager::Instance; }
    GameObject* homePage() { return rt->scene.find("canvas/home page"); }

    // Every mode of the story coloured and revealed.
    void finishStory(int storyId) {
        for (int m : rows[static_cast<std::size_t>(storyId)].modes) {
            kv().setInt(std::to_string(m) + "_status", 1);
            kv().setInt(std::to_string(m) + "_clickedShow", 1);
        }
    }
    // Shows the home page and runs a frame (the first build is done in it).
    void show() {
        homePage()->setActive(true);
        frames(1);
    }
    void hide() { homePage()->setActive(false); }
    // A tap on the card: its button's listener.
    void tap(int storyId) { home().OnCardClick(storyId); }
    HomeCardController& card(int storyId) { return *home().storiesCards.at(storyId); }
    nlohmann::json cardState(int storyId) { return card(storyId).inspectState(); }
    // A tap on header k: its button's listeners in their order.
    void tapHeader(int k) { menu().header(k)->gameObject()->getComponent<Button>()->onClick.invoke(); }

    std::vector<StoryRow> rows;
};

} // namespace vb
