#pragma once
// PageManager: the glue between the pages: the bottom bar and the switches
// between the home, topic and achievement pages, and the story names that
// stage texts are made of.
//
//   std::string stage = PageManager::Instance->GetModeNameByStoryID(3) + "_" + std::to_string(modeId);
//
// The story names come from the story info table "pixel_story_modeIDs" (a
// JSON object whose member names are story ids in decimal and whose values
// carry a "storyName"), read when the manager wakes.
//
// Here now: the page references and the story names. The start-up, the bar
// layout and the page switches come with the navigation's own work.
//
// Driver: `call` "PageManager.GetModeNameByStoryID" [id].

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vb {

class GameObject;

class PageManager : public Component, public SingleInstance<PageManager> {
public:
    static constexpr std::string_view kStoryTable = "pixel_story_modeIDs";

    Ref<GameObject> homePage, achievePanel, payPage, bottomBtns, topicPage;
    Ref<GameObject> workBtn, achieveBtn, topicBtn, loadingBg;
    // Story names by story id.
    std::map<int, std::string> storyNames;

    // The story's name, or "default" when the table has no such story.
    std::string GetModeNameByStoryID(int storyID) const;

    // The story names of a story info table; nullopt with "source: reason"
    // in error when it is not one.
    static std::optional<std::map<int, std::string>> parseStoryNames(std::string_view text, std::string_view source,
                                                                     std::string& error);

    const char* typeName() const override { return "PageManager"; }

protected:
    void awake() override;
};

} // namespace vb
