#pragma once
// ColoringTestWorld: the whole main scene in a test engine (simulated time, a
// fresh asset folder and key-value store), for the colouring controller's
// tests. Models (made with ColoringTestModels) are placed straight into
// PixelBuilderModel's caches (or shipped, scrambled, into the asset folder),
// entered, and driven frame by frame.
//
//   ColoringTestWorld w;
//   w.putStory(0, ColoringTestWorld::layers({{0, 1}, {1}}));   // two layers
//   w.enterStory(0);                                          // set-up done
//   w.game().colorOneCube(w.game().tileAt(0, 0, 0));
//
// Test code only: nothing in the game includes it.

#include "engine/core/Random.hpp"
#include "engine/runtime/Engine.hpp"
#include "game/coloring/ColoringTestModels.hpp"
#include "game/coloring/PixelBuilderManager.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/model/Scramble.hpp"
#include "game/scene/MainScene.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vb {

class ColoringTestWorld : public ColoringTestModels {
public:
    // `options`: the test engine's (its store on a failing file system, say).
    explicit ColoringTestWorld(bool tutorialDone = true, Engine::TestOptions options = {})
        : engine(Engine::forTests(std::move(options))) {
        put("pixel_camera_data.json", "[]");
        Random::seed(7);
        PixelBuilderModel::FingerTutorFinished(tutorialDone);
        buildMainScene(rt->scene);
    }
    ColoringTestWorld(const ColoringTestWorld&) = delete;
    ColoringTestWorld& operator=(const ColoringTestWorld&) = delete;

    PixelBuilderManager& game() { return *PixelBuilderManager::Instance; }
    KeyValueStore& kv() { return engine.store(); }

    // --- Models ---
    // (model() and layers() make records: ColoringTestModels.)
    // Places a record into the story cache as mode modeId's (record id modeId + 1).
    Shape& putStory(int modeId, Shape s) {
        s.ShapeID = std::to_string(modeId + 1);
        PixelBuilderModel::currShape = nullptr;
        return PixelBuilderModel::allShapes_story[modeId + 1] = std::move(s);
    }
    Shape& story(int modeId) { return PixelBuilderModel::allShapes_story.at(modeId + 1); }
    // Ships a model file into the asset folder, scrambled as shipped files are.
    void shipStory(int modeId, const std::string& text) {
        put(fmt::format("data/{}.json", modeId + 1), scrambleText(text, Settings::current().scrambleKey()));
    }
    void put(const std::string& name, const std::string& content) {
        const std::filesystem::path path = engine.resources()->root() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    // --- Time ---
    void frames(int n) {
        for (int i = 0; i < n; ++i) rt->runFrame();
    }
    void advance(double seconds) {
        const double end = rt->clock.time() + seconds;
        while (rt->clock.time() + 1e-9 < end) rt->runFrame();
    }
    // Enters a story model and runs frames until its set-up has ended.
    void enterStory(int modeId, const std::string& type = "normal") {
        game().GoToLevel(modeId, type);
        settle();
    }
    void settle() {
        for (int i = 0; i < 2000 && game().building(); ++i) rt->runFrame();
    }

    // The saved record of story mode modeId, parsed; nullopt when none.
    std::optional<Shape> saved(int modeId) {
        const std::string text = kv().getString(std::to_string(modeId + 1) + "_save");
        if (text.empty()) return std::nullopt;
        std::string error;
        return Shape::fromJson(text, "saved", error);
    }

private:
    // The game's model caches start empty and are emptied again once the
    // engine's scene is gone (declared before the engine, so it ends after).
    struct ModelCaches {
        ModelCaches() { PixelBuilderModel::resetForTests(); }
        ~ModelCaches() { PixelBuilderModel::resetForTests(); }
    } caches_;

public:
    Engine engine;
    Runtime* const rt = &engine.runtime;
};

} // namespace vb
