#include "game/pages/PageManager.hpp"

#include "engine/core/Automation.hpp"
#include "game/story/ResourcesManager.hpp"

#include <nlohmann/json.hpp>

namespace vb {

void PageManager::awake() {
    if (!claimInstance(this)) return;
    using json = nlohmann::json;
    Automation::addCall("PageManager.GetModeNameByStoryID", [](const json& args) {
        if (!Instance) throw std::runtime_error("there is no page manager");
        return json(Instance->GetModeNameByStoryID(Automation::intArg(args, 0)));
    });
}

std::string PageManager::GetModeNameByStoryID(int storyID) const {
    const ResourcesManager* res = ResourcesManager::Instance.get();
    const StoryInfo* info = res ? res->storyInfo(storyID) : nullptr;
    return info ? info->storyName : "default";
}

} // namespace vb
