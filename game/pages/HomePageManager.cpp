#include "game/pages/HomePageManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/JsonInput.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/Resources.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

namespace vb {

std::optional<std::vector<std::vector<int>>> HomePageManager::parseGroupTable(std::string_view text,
                                                                              std::string_view source,
                                                                              std::string& error) {
    using json = nlohmann::json;
    std::string why;
    const std::optional<json> parsed = JsonInput::parse(text, why);
    if (!parsed) {
        error = fmt::format("{}: not JSON ({})", source, why);
        return std::nullopt;
    }
    const json& doc = *parsed;
    if (!doc.is_array()) {
        error = fmt::format("{}: expected an array of groups", source);
        return std::nullopt;
    }
    std::vector<std::vector<int>> table;
    for (std::size_t g = 0; g < doc.size(); ++g) {
        const json& group = doc[g];
        if (!group.is_array()) {
            error = fmt::format("{}: group {} is not an array of story ids", source, g);
            return std::nullopt;
        }
        std::vector<int>& ids = table.emplace_back();
        for (const json& id : group) {
            const std::optional<long long> n = JsonInput::integer(id);
            if (!n || *n < INT32_MIN || *n > INT32_MAX) {
                error = fmt::format("{}: group {} holds {}, which is not a story id", source, g, id.dump());
                return std::nullopt;
            }
            ids.push_back(static_cast<int>(*n));
        }
    }
    return table;
}

void HomePageManager::awake() {
    if (!claimInstance(this)) return;
    using json = nlohmann::json;
    if (Resources* res = Resources::current()) {
        if (std::optional<std::string> text = res->text(kGroupTable)) {
            std::string error;
            if (auto table = parseGroupTable(*text, kGroupTable, error))
                groupInfo = std::move(*table);
            else
                Log::error("{0}; the home page has no groups", error);
        } else {
            Log::warning("{0}: the group table is missing; the home page has no groups", kGroupTable);
        }
    }
    Automation::addInspect("HomePageManager", [] { return Instance ? Instance->inspectState() : json(nullptr); });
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

int HomePageManager::groupIndexOf(int storyId) const {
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

nlohmann::json HomePageManager::inspectState() const {
    return {{"isBugMode", isBugMode}, {"groupInfo", groupInfo}, {"groupNames", groupNames}};
}

} // namespace vb
