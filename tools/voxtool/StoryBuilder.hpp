#pragma once
// StoryBuilder: makes the story tables and the story templates from the
// story sources (StorySource) and the story models they place.
//
//   content/stories/themes.story          -> assets/pixel_group_names.json   ["Forest", ...]
//   content/stories/ID-anything.story     -> assets/stories_complete/story_ID.json
//   all of them                           -> assets/pixel_story_modeIDs.json, assets/pixel_group_data.json
//
// A template is the diorama as the game expects it (docs/scene-templates.md):
// the root "story_ID" carries Story; its first child "diorama" (scaled to
// world units) holds the ground, one object per mode named by its model
// number with ModeController, whose first child "anchor" sits at the top
// centre of the model and whose second child "model" is the model's mesh,
// made from the same record as the colouring model; then the lights and the
// particle effects.
//
//   StoryBuilder::Models models = {{1, &cabin}, {2, &pine}};   // model number -> record
//   ContentBuilder::Files files;
//   std::vector<std::string> errors;
//   if (!StoryBuilder::generate(content / "stories", models, files, errors)) ...
//
// Checked across the stories: ids 0, 1, 2... without gaps, unique names,
// every model placed by one story only and made by a model source, every
// theme listed and holding a story, every theme's play list made by the
// sound synth; and in each story, modes on solid ground (not in a pond, not
// over the edge), at least a cell apart.

#include "engine/render/SceneTemplate.hpp"
#include "game/model/Shape.hpp"
#include "tools/voxtool/StorySource.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vb::voxtool {

class StoryBuilder {
public:
    static constexpr const char* kStoryTable = "pixel_story_modeIDs.json";
    static constexpr const char* kGroupTable = "pixel_group_data.json";
    static constexpr const char* kGroupNames = "pixel_group_names.json";
    static constexpr const char* kTemplateFolder = "stories_complete";
    // Free cells kept between two modes' footprints.
    static constexpr float kModeGap = 1.f;

    using Models = std::map<int, const Shape*>;     // model number -> its record
    using Files = std::map<std::string, std::string>; // path under assets/ -> bytes

    // Whether the folder holds any story source or a themes file; without
    // them there are no stories and nothing is made.
    static bool hasStories(const std::filesystem::path& storiesFolder);

    // Reads every story source of the folder and makes the tables and
    // templates into files. False with errors ("file:line: reason").
    static bool generate(const std::filesystem::path& storiesFolder, const Models& models, Files& files,
                         std::vector<std::string>& errors);

    // The ground of a story as a voxel grid and its palette. By top cell
    // (gx + gz * width): land, water (a pond), or nothing (outside the outline).
    enum class Cell : std::uint8_t { None, Land, Water };
    struct Ground {
        VoxelGrid grid;
        std::vector<RGBAColor> palette;
        std::vector<Cell> cells;
    };
    static Ground makeGround(const StorySource& story, const Models& models);

    // One story's template, in the engine's own template data (written with
    // SceneTemplate::toJson, so the game and the pipeline share one
    // definition); nullopt with errors when its modes do not fit.
    static std::optional<SceneTemplate> makeTemplate(const StorySource& story, const Models& models,
                                                     std::vector<std::string>& errors);

    // Template files the asset folder holds now ("stories_complete/story_3.json").
    static std::vector<std::string> existingTemplates(const std::filesystem::path& assets);
};

} // namespace vb::voxtool
