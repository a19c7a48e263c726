#include "game/pages/HomePageManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "game/story/ResourcesManager.hpp"

#include <algorithm>

namespace vb {

void HomePageManager::awake() {
    if (!claimInstance(this)) return;
    using json = nlohmann::json;
    Automation::addInspect("HomePageManager", [] { return Instance ? Instance->inspectState() : json(nullptr); });
    Automation::addCall("HomePageManager.OnSettingClick", [](const json&) {
        if (!Instance) throw std::runtime_error("there is no home page");
        Instance->OnSettingClick();
        return json();
    });
    Automation::addCall("HomePageManager.GetGroupNameByStoryId", [](const json& args) {
        if (!Instance) throw std::runtime_error("there is no home page");
        return json(Instance->GetGroupNameByStoryId(Automation::intArg(args, 0)));
    });
    Automation::addProperty(
        "HomePageManager.isBugMode", [] { return json(Instance && Instance->isBugMode); },
        [](const json& v) {
            if (!Instance) throw std::runtime_error("there is no home page");
            Instance->isBugMode = v.get<bool>();
        });
}

const std::vector<std::vector<int>>& HomePageManager::groupInfo() const {
    static const std::vector<std::vector<int>> none;
    const ResourcesManager* res = ResourcesManager::Instance.get();
    return res ? res->groupInfo : none;
}

int HomePageManager::groupIndexOf(int storyId) const {
    const std::vector<std::vector<int>>& groupInfo = this->groupInfo();
    for (std::size_t g = 0; g < groupInfo.size(); ++g)
        if (std::find(groupInfo[g].begin(), groupInfo[g].end(), storyId) != groupInfo[g].end())
            return static_cast<int>(g);
    return -1;
}

std::string HomePageManager::GetGroupNameByStoryId(int storyId) const {
    const int g = groupIndexOf(storyId);
    if (g < 0) return "invalid storyid";
    if (static_cast<std::size_t>(g) >= groupNames.size()) return "default error";
    return groupNames[static_cast<std::size_t>(g)];
}

void HomePageManager::OnSettingClick() {
    if (GameObject* panel = settingPage.get()) panel->setActive(true);
}

void HomePageManager::OnHome2TopicFingerFinished() {
    GameObject* finger = Home2TopicFinger.get();
    if (!finger) return;
    if (KeyValueStore* kv = KeyValueStore::instance()) kv->setInt(kHome2TopicKey, 1);
    destroy(finger);
    Home2TopicFinger = nullptr;
}

nlohmann::json HomePageManager::inspectState() const {
    return {{"isBugMode", isBugMode}, {"groupInfo", groupInfo()}, {"groupNames", groupNames}};
}

} // namespace vb
