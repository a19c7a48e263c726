/*
 * Turns the group-name resource into a list whose positions are group indexes. parse does the
 * strict checking and reports through its error argument; read fetches the text, logs what went
 * wrong and falls back to an empty list, so its caller gets no failure signal.
 */
#include "game/scene/GroupNames.hpp"

#include "engine/core/JsonInput.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/Resources.hpp"

#include <fmt/format.h>

namespace vb {

std::optional<std::vector<std::string>> GroupNames::parse(std::string_view text, std::string_view source,
                                                          std::string& error) {
    std::string why;
    const std::optional<nlohmann::json> doc = JsonInput::parse(text, why);
    if (!doc) {
        error = fmt::format("{}: not JSON ({})", source, why);
        return std::nullopt;
    }
    if (!doc->is_array()) {
        error = fmt::format("{}: expected an array of group names", source);
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (std::size_t g = 0; g < doc->size(); ++g) {
        const nlohmann::json& n = (*doc)[g];
        // The type test must come first, since get throws on a non-string. One bad entry rejects
        // the whole list; skipping it would shift later names to the wrong group.
        if (!n.is_string() || n.get<std::string>().empty()) {
            error = fmt::format("{}: group {}'s name is {}, not a name", source, g, n.dump());
            return std::nullopt;
        }
        names.push_back(n.get<std::string>());
    }
    return names;
}

std::vector<std::string> GroupNames::read(Resources& resources) {
    const std::optional<std::string> text = resources.text(kResource);
    if (!text) {
        Log::warning("{0}: the group names are missing; the groups have none", kResource);
        return {};
    }
    std::string error;
    std::optional<std::vector<std::string>> names = parse(*text, kResource, error);
    if (!names) {
        Log::error("{0}; the groups have no names", error);
        return {};
    }
    // The vector lives inside the optional, so returning it without the move would copy it.
    return std::move(*names);
}

} // namespace vb
