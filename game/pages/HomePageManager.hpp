#pragma once
// HomePageManager: the home page, where every story is a card sorted into
// groups (themes) under foldable menus. Other parts ask it about groups and
// read its debug switch.
//
//   std::string list = HomePageManager::Instance->GetGroupNameByStoryId(3);   // "Forest"
//   if (HomePageManager::Instance->isBugMode) ...                             // every lock open
//
// The group table (story ids by group) is the one ResourcesManager keeps; a
// group's index is its place in the table, and a story belongs to the first
// group that holds it. The group names are the ones the group menus show, by
// group index (set with the scene).
//
// Here now: the group table, the group questions and isBugMode. The cards,
// menus, unlocks, achievements and the home tutorial come with the home page.
//
// Driver: `inspect` "HomePageManager", and `call`
// "HomePageManager.GetGroupNameByStoryId" [id] and "HomePageManager.isBugMode"
// (a property).

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vb {

class GameObject;

class HomePageManager : public Component, public SingleInstance<HomePageManager> {
public:
    Ref<GameObject> bottomBtns;
    // The names of the groups, by group index.
    std::vector<std::string> groupNames;
    // Debug switch: every story and layer opens without a lock test.
    bool isBugMode = false;
    // The settings panel the header's gear opens.
    Ref<GameObject> settingPage;
    // The finger pointing at the bar's topic button, while it is up.
    Ref<GameObject> Home2TopicFinger;
    static constexpr const char* kHome2TopicKey = "FingerTutor_Home2Topic";

    // The gear: shows the settings panel.
    void OnSettingClick();
    // The topic page was opened: a finger pointing at its button has been
    // followed (stored under kHome2TopicKey) and goes.
    void OnHome2TopicFingerFinished();

    // The group table: story ids by group index (empty without a
    // ResourcesManager).
    const std::vector<std::vector<int>>& groupInfo() const;
    // The index of the first group that holds storyId, or -1.
    int groupIndexOf(int storyId) const;
    // The name of the story's group: "invalid storyid" when no group holds
    // it, "default error" when its group has no name.
    std::string GetGroupNameByStoryId(int storyId) const;

    nlohmann::json inspectState() const;
    const char* typeName() const override { return "HomePageManager"; }

protected:
    void awake() override;
};

} // namespace vb
