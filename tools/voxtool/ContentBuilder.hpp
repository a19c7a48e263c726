#pragma once
// ContentBuilder: makes the shipped model files and the camera table from the
// sources in content/.
//
//   content/stories/NN-anything.txt|.vox          -> assets/data/N.txt                (N = NN, 1-based)
//   content/topics/TOPIC/NN-anything.txt|.vox     -> assets/topic models/TOPIC/N.txt  (N = NN, 0-based)
//   every recipe with a camera line               -> an entry of assets/pixel_camera_data.json
//   every topic's models, in display order        -> assets/pixel_model_order.json
//   every topic model's voxels and layers          -> assets/pixel_model_counts.json (ModelCounts)
//   content/stories/*.story and themes.story      -> the story tables and templates (StoryBuilder)
//
// A topic folder may hold topic.json, which says how its grid shows it:
//
//   {"icon": 9, "order": [3, 0, 1]}
//
// "icon" is the model drawn as the topic's icon (voxtool thumbnails; default
// 0), "order" the models shown first, in that order; the others follow in
// index order. The order table lists each topic's models in index order
// ({"shapeID": "Home3", "order": 0}), as the topic page expects.
//
//   ContentBuilder builder(repo / "content", repo / "assets");
//   ContentBuilder::Report report;
//   if (!builder.build(report)) for (auto& e : report.errors) Log::error("{0}", e);
//
// A model file is the record's JSON scrambled with the scramble key; its
// ShapeID is the id the game gives it on load ("12", "Home3"). Everything is
// made and checked in memory first (each file is unscrambled and parsed back),
// so one bad source stops the build before a single file is touched. Files
// are then written next to their targets and renamed into place, and model
// files no source makes any more are removed. Same sources, same bytes: the
// traversal is sorted and nothing depends on the clock.

#include "game/model/CameraData.hpp"
#include "game/model/ModelCounts.hpp"
#include "game/model/Shape.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vb::voxtool {

class ContentBuilder {
public:
    // Colours a .vox source is reduced to.
    static constexpr int kVoxColors = 16;
    static constexpr const char* kCameraTable = "pixel_camera_data.json";
    static constexpr const char* kOrderTable = "pixel_model_order.json";
    static constexpr const char* kCountsTable = "pixel_model_counts.json";
    static constexpr const char* kTopicFile = "topic.json";

    // A topic's topic.json.
    struct TopicInfo {
        int icon = 0;
        std::vector<int> order; // model indices shown first, in that order
    };
    // The topic.json of a topic folder for a topic of `models` models; the
    // defaults when there is none. nullopt with "file: reason" when it is not
    // valid (an index out of range or listed twice, a member of a wrong type).
    static std::optional<TopicInfo> readTopicInfo(const std::filesystem::path& topicFolder, int models,
                                                  std::string& error);
    // Display ranks of a topic's models by index: the listed ones first.
    static std::vector<int> displayRanks(const TopicInfo& info, int models);

    struct Report {
        int models = 0;  // model files made
        int written = 0; // files whose bytes changed
        int removed = 0; // stale model files deleted
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
        // Pairs of a model's palette colours that a colour-blind player could
        // not tell apart (PaletteCheck): advice, the build still succeeds.
        std::vector<std::string> paletteWarnings;
    };

    // Every file the sources make, by path relative to the asset folder
    // ("data/1.txt", "topic models/Home/0.txt", "pixel_camera_data.json").
    using Files = std::map<std::string, std::string>;

    ContentBuilder(std::filesystem::path content, std::filesystem::path assets, int scrambleKey);

    // Reads every source and makes every file in memory. False with
    // report.errors (each naming its file) when any source is bad.
    bool generate(Files& files, Report& report) const;

    // generate(), then writes what changed and removes stale model files.
    bool build(Report& report) const;

    // What a build would change, one line per file ("stale: data/9.txt");
    // empty when the assets are up to date. Sources that fail give errors.
    bool check(std::vector<std::string>& differences, Report& report) const;

    // Generated files now in the asset folder that a build removes when no
    // source makes them any more (relative paths): the numbered .txt files of
    // data/ and of each topic folder, and the story templates.
    std::vector<std::string> existingModelFiles() const;

private:
    struct Source;
    bool collect(std::vector<Source>& sources, Report& report) const;
    bool make(const Source& source, Files& files, std::vector<CameraData>& cameras,
              std::map<int, Shape>& storyModels, std::map<std::string, std::map<int, ModelCounts::Entry>>& counts,
              Report& report) const;

    std::filesystem::path content_;
    std::filesystem::path assets_;
    int scrambleKey_;
};

} // namespace vb::voxtool
