#pragma once
// StoryPageTestWorld: the whole main scene with story resources, for the
// story page's tests. Its stories are small objects made in the test, in the
// shape a story template builds (a root with Story, the diorama root, one
// object per mode named by its mode number with an anchor and a cube part),
// registered as already loaded, so no template file is read.
//
//   StoryPageTestWorld w({{0, 1, 2}, {12, 13}});   // story 0 with modes 0-2, story 1 with 12, 13
//   w.open(1);                                     // Show, and the strip built
//   w.page().onTileClick(12);
//
// Test code only: nothing in the game includes it.

#include "engine/core/GameObject.hpp"
#include "engine/render/Mesh.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "game/coloring/ColoringTestWorld.hpp"
#include "game/pages/StoryPageManager.hpp"
#include "game/story/ModeController.hpp"
#include "game/story/ResourcesManager.hpp"
#include "game/story/Story.hpp"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>
#include <vector>

namespace vb {

// A story object in the shape a template builds, registered as loaded (in
// no table): a root with Story, its diorama root, and per mode an object
// named by its mode number with an anchor and a cube part.
inline Story* makeTestStory(Scene& s, int storyId, const std::string& storyName, const std::vector<int>& modes) {
    GameObject* root = s.createObject("story_" + std::to_string(storyId));
    root->setActive(false); // like a template's copy: it wakes when first shown
    GameObject* diorama = s.createObject("diorama", root);
    auto* story = root->addComponent<Story>();
    story->storyID = storyId;
    story->storyName = storyName;
    story->themeColor = {0.6f, 0.8f, 0.9f, 1.f};
    story->themeColor_End = {0.95f, 0.9f, 0.8f, 1.f};
    for (std::size_t k = 0; k < modes.size(); ++k) {
        GameObject* mode = s.createObject(std::to_string(modes[k] + 1), diorama);
        mode->transform()->setLocalPosition({static_cast<float>(k) * 6.f - 6.f, 0.f, 0.f});
        s.createObject("anchor", mode)->transform()->setLocalPosition({0.f, 3.f, 0.f});
        auto* part = s.createObject("part", mode)->addComponent<MeshRenderer>();
        part->mesh = Mesh::makeCube();
        mode->addComponent<ModeController>();
        story->storyModePaths.push_back("diorama/" + std::to_string(modes[k] + 1));
    }
    ResourcesManager::Instance->AddLoadedStory(story);
    return story;
}

// Opens the story page on a story made for the test (made once per name):
// the page a colouring test enters its models from.
inline void openStoryPage(Scene& s, int storyId, const std::string& storyName, const std::vector<int>& modes) {
    if (!ResourcesManager::Instance->GetLoadedStory(storyName)) makeTestStory(s, storyId, storyName, modes);
    const StoryInfo info{modes, storyName, false, 0};
    const StoryData data;
    StoryPageManager::Instance->Show(&info, &data);
}

class StoryPageTestWorld : public ColoringTestWorld {
public:
    // One story per entry, with these mode ids; story i is named "Story i".
    StoryPageTestWorld(std::initializer_list<std::vector<int>> list, bool tutorialDone = true)
        : StoryPageTestWorld(std::vector<std::vector<int>>(list), tutorialDone) {}
    StoryPageTestWorld(const std::vector<std::vector<int>>& stories, bool tutorialDone)
        : ColoringTestWorld(tutorialDone) {
        nlohmann::json table = nlohmann::json::object();
        nlohmann::json group = nlohmann::json::array();
        for (std::size_t i = 0; i < stories.size(); ++i) {
            table[std::to_string(i)] = {{"modesID", stories[i]},
                                        {"storyName", name(static_cast<int>(i))},
                                        {"isCoinUnlock", false},
                                        {"unlockPrice", 0}};
            group.push_back(static_cast<int>(i));
        }
        put("pixel_story_modeIDs.json", table.dump());
        put("pixel_group_data.json", nlohmann::json::array({group}).dump());
        res().loadTables(); // the scene's resources woke before the tables were there
        for (std::size_t i = 0; i < stories.size(); ++i) makeStory(static_cast<int>(i), name(static_cast<int>(i)), stories[i]);
    }

    static std::string name(int storyId) { return "Story " + std::to_string(storyId); }
    StoryPageManager& page() { return *StoryPageManager::Instance; }
    ResourcesManager& res() { return *ResourcesManager::Instance; }
    Story* story(int storyId) { return res().GetLoadedStory(name(storyId)); }

    // Opens the story and runs until its strip has been built and opened.
    void open(int storyId) {
        const StoryInfo info = *res().storyInfo(storyId);
        const StoryData data;
        page().Show(&info, &data);
        settleStrip();
    }
    void settleStrip() {
        for (int i = 0; i < 600 && page().shown() && !page().stripReady(); ++i) rt->runFrame();
    }

    // Mode states, as their stored keys hold them.
    void finish(int modeId) { kv().setInt(std::to_string(modeId) + "_status", 1); }
    void reveal(int modeId) {
        finish(modeId);
        kv().setInt(std::to_string(modeId) + "_clickedShow", 1);
    }

    Story* makeStory(int storyId, const std::string& storyName, const std::vector<int>& modes) {
        return makeTestStory(rt->scene, storyId, storyName, modes);
    }
};

} // namespace vb
