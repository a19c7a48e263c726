#pragma once
// GroupNames: the names of the home page's groups (themes), by group index,
// from the text resource "pixel_group_names" that voxtool build writes from
// the story sources: a JSON array of strings, ["Forest", "Seaside", "Farm"].
// The colouring scene plays the sound play list named after a story's group
// in lower case, so these names are also the play lists' names.
//
//   home.groupNames = GroupNames::read(*Resources::current());

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

class Resources;

class GroupNames {
public:
    static constexpr std::string_view kResource = "pixel_group_names";

    // The names in the text; nullopt with "source: reason" in error when it
    // is not a JSON array of strings.
    static std::optional<std::vector<std::string>> parse(std::string_view text, std::string_view source,
                                                         std::string& error);
    // The names in the assets; none (logged) when the resource is missing or bad.
    static std::vector<std::string> read(Resources& resources);
};

} // namespace vb
