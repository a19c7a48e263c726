#pragma once
// ColoringTestWorld: the whole main scene in simulated time, on a fresh asset
// folder and key-value store, for the colouring controller's tests. Models
// (made with ColoringTestModels) are placed straight into PixelBuilderModel's
// caches (or shipped, scrambled, into the asset folder), entered, and driven
// frame by frame.
//
//   ColoringTestWorld w;
//   w.putStory(0, ColoringTestWorld::layers({{0, 1}, {1}}));   // two layers
//   w.enterStory(0);                                          // set-up done
//   w.game().colorOneCube(w.game().tileAt(0, 0, 0));
//
// Test code only: nothing in the game includes it.

#include "engine/core/Random.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/platform/Paths.hpp"
#include "engine/platform/Resources.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/platform/Settings.hpp"
#include "game/coloring/ColoringTestModels.hpp"
#include "game/coloring/PixelBuilderManager.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/model/Scramble.hpp"
#include "game/scene/MainScene.hpp"

#include <fmt/format.h>
#include <unistd.h>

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
    explicit ColoringTestWorld(bool tutorialDone = true) {
        namespace fs = std::filesystem;
        static int counter = 0;
        dir = fs::temp_directory_path() / fmt::format("vb_coloring_{}_{}", ::getpid(), ++counter);
        fs::remove_all(dir);
        fs::create_directories(dir / "assets");
        savedPaths = Paths::current();
        Paths::setCurrent({dir, dir / "config", dir / "cache"});
        savedSettings = Settings::current();
        Settings::setCurrent(Settings::defaults());
        previousStore = KeyValueStore::instance();
        previousAssets = Resources::current();
        store = KeyValueStore::open(dir / "prefs.db");
        KeyValueStore::setInstance(store.get());
        put("pixel_camera_data.json", "[]");
        assets = std::make_unique<Resources>(dir / "assets");
        Resources::setCurrent(assets.get());
        PixelBuilderModel::resetForTests();
        Random::seed(7);
        PixelBuilderModel::FingerTutorFinished(tutorialDone);
        rt = std::make_unique<Runtime>(Runtime::Options{.simulated = true});
        buildMainScene(rt->scene);
    }
    ~ColoringTestWorld() {
        rt.reset();
        PixelBuilderModel::resetForTests();
        Resources::setCurrent(previousAssets);
        KeyValueStore::setInstance(previousStore);
        assets.reset();
        store.reset();
        Settings::setCurrent(savedSettings);
        Paths::setCurrent(savedPaths);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    ColoringTestWorld(const ColoringTestWorld&) = delete;
    ColoringTestWorld& operator=(const ColoringTestWorld&) = delete;

    PixelBuilderManager& game() { return *PixelBuilderManager::Instance; }
    KeyValueStore& kv() { return *store; }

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
        const std::filesystem::path path = dir / "assets" / name;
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
        const std::string text = store->getString(std::to_string(modeId + 1) + "_save");
        if (text.empty()) return std::nullopt;
        std::string error;
        return Shape::fromJson(text, "saved", error);
    }

    std::unique_ptr<Runtime> rt;

private:
    std::filesystem::path dir;
    std::unique_ptr<KeyValueStore> store;
    std::unique_ptr<Resources> assets;
    KeyValueStore* previousStore = nullptr;
    Resources* previousAssets = nullptr;
    Paths savedPaths;
    Settings savedSettings;
};

} // namespace vb
