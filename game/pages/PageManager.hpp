#pragma once
// PageManager: the glue between the pages: the bottom bar and the switches
// between the home, topic and achievement pages, and the story names that
// stage texts are made of.
//
//   std::string stage = PageManager::Instance->GetModeNameByStoryID(3) + "_" + std::to_string(modeId);
//
// The story names come from the story info table that ResourcesManager
// keeps.
//
// Here now: the page references and the story names. The start-up, the bar
// layout and the page switches come with the navigation's own work.
//
// Driver: `call` "PageManager.GetModeNameByStoryID" [id].

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"

#include <string>

namespace vb {

class GameObject;

class PageManager : public Component, public SingleInstance<PageManager> {
public:
    Ref<GameObject> homePage, achievePanel, payPage, bottomBtns, topicPage;
    Ref<GameObject> workBtn, achieveBtn, topicBtn, loadingBg;
    // The story's name, or "default" when the table has no such story.
    std::string GetModeNameByStoryID(int storyID) const;

    const char* typeName() const override { return "PageManager"; }

protected:
    void awake() override;
};

} // namespace vb
