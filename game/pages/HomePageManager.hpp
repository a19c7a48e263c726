#pragma once
// HomePageManager: the home page, where every story is a card sorted into
// groups (themes) under foldable menus. Other parts ask it about groups and
// read its debug switch.
//
//   std::string list = HomePageManager::Instance->GetGroupNameByStoryId(3);   // "Forest"
//   if (HomePageManager::Instance->isBugMode) ...                             // every lock open
//
// The group table is the text resource "pixel_group_data": a JSON array of
// groups, each an array of story ids; a group's index is its place in the
// array, and a story belongs to the first group that holds it. It is read
// when the page wakes. The group names are the ones the group menus show,
// by group index (set with the scene).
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

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

class GameObject;

class HomePageManager : public Component, public SingleInstance<HomePageManager> {
public:
    static constexpr std::string_view kGroupTable = "pixel_group_data";

    Ref<GameObject> bottomBtns;
    // The group table: story ids by group index.
    std::vector<std::vector<int>> groupInfo;
    // The names of the groups, by group index.
    std::vector<std::string> groupNames;
    // Debug switch: every story and layer opens without a lock test.
    bool isBugMode = false;

    // The index of the first group that holds storyId, or -1.
    int groupIndexOf(int storyId) const;
    // The name of the story's group: "invalid storyid" when no group holds
    // it, "default error" when its group has no name.
    std::string GetGroupNameByStoryId(int storyId) const;

    // Reads a group table; nullopt with "source: reason" in error when the
    // text is not a JSON array of arrays of integers.
    static std::optional<std::vector<std::vector<int>>> parseGroupTable(std::string_view text,
                                                                        std::string_view source, std::string& error);

    nlohmann::json inspectState() const;
    const char* typeName() const override { return "HomePageManager"; }

protected:
    void awake() override;
};

} // namespace vb
