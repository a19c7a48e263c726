#include "game/pages/PageManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/JsonInput.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/Resources.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>

namespace vb {

std::optional<std::map<int, std::string>> PageManager::parseStoryNames(std::string_view text, std::string_view source,
                                                                      std::string& error) {
    using json = nlohmann::json;
    std::string why;
    std::optional<json> parsed = JsonInput::parse(text, why);
    const json doc = parsed ? std::move(*parsed) : json();
    if (!doc.is_object()) {
        error = fmt::format("{}: expected a JSON object of stories by id", source);
        return std::nullopt;
    }
    std::map<int, std::string> names;
    for (const auto& [key, story] : doc.items()) {
        int id = 0;
        const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
        if (ec != std::errc() || end != key.data() + key.size()) {
            error = fmt::format("{}: \"{}\" is not a story id", source, key);
            return std::nullopt;
        }
        if (!story.is_object() || !story.contains("storyName") || !story["storyName"].is_string()) {
            error = fmt::format("{}: story {} has no storyName text", source, key);
            return std::nullopt;
        }
        names[id] = story["storyName"].get<std::string>();
    }
    return names;
}

void PageManager::awake() {
    if (!claimInstance(this)) return;
    if (Resources* res = Resources::current()) {
        if (std::optional<std::string> text = res->text(kStoryTable)) {
            std::string error;
            if (auto names = parseStoryNames(*text, kStoryTable, error))
                storyNames = std::move(*names);
            else
                Log::error("{0}; stories are named \"default\"", error);
        } else {
            Log::warning("{0}: the story table is missing; stories are named \"default\"", kStoryTable);
        }
    }
    using json = nlohmann::json;
    Automation::addCall("PageManager.GetModeNameByStoryID", [](const json& args) {
        if (!Instance) throw std::runtime_error("there is no page manager");
        return json(Instance->GetModeNameByStoryID(Automation::intArg(args, 0)));
    });
}

std::string PageManager::GetModeNameByStoryID(int storyID) const {
    auto it = storyNames.find(storyID);
    return it == storyNames.end() ? "default" : it->second;
}

} // namespace vb
