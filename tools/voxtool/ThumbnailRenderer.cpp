#include "tools/voxtool/ThumbnailRenderer.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/VoxelLook.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/routine/Routine.hpp"
#include "engine/net/ImageDecoder.hpp"
#include "game/coloring/PixelBuilderManager.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/coloring/PlayPanel.hpp"
#include "game/pages/MyGridItemModel.hpp"
#include "game/scene/MainScene.hpp"
#include "tools/voxtool/ScratchFolder.hpp"
#include "game/coloring/Thumbnails.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <memory>

namespace vb::voxtool {

namespace fs = std::filesystem;

namespace {

// The file the grid's URL names, under `out` ("/quillet/..." without the host).
fs::path fileOfUrl(const fs::path& out, const std::string& topicId, int index, bool finished) {
    MyGridItemModel r;
    r.topicId = topicId;
    r.index = index;
    r.isFinished = finished;
    r.imageName = MyGridItemModel::thumbnailName(topicId, index);
    const std::string path = r.GetUrl(std::string());
    return out / fs::path(path.substr(1));
}

// The game's models start from nothing while the tool renders, and the
// caches it filled are dropped when it is done.
class ModelCaches {
public:
    ModelCaches() {
        PixelBuilderModel::resetForTests();
        PixelBuilderModel::FingerTutorFinished(true); // no hand over the model
    }
    ~ModelCaches() { PixelBuilderModel::resetForTests(); }
    ModelCaches(const ModelCaches&) = delete;
    ModelCaches& operator=(const ModelCaches&) = delete;
};

bool runUntil(Runtime& rt, int maxFrames, const std::function<bool()>& done) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        rt.runFrame();
    }
    return done();
}

// Model `index` of the topic, finished, in the colouring scene; then the
// panel's capture. The two files it wrote, or an error.
bool capture(Runtime& rt, const ThumbnailRenderer::Job& job, std::vector<fs::path>& files, std::string& error) {
    const bool mode = job.modeId >= 0;
    const std::string id = mode ? fmt::format("story model {}", job.modeId + 1) : job.topicId + std::to_string(job.index);
    if (mode) {
        if (!PixelBuilderModel::checkStoryDic(job.modeId)) {
            error = fmt::format("{}: the model cannot be loaded", id);
            return false;
        }
        PixelBuilderModel::allShapes_story[job.modeId + 1].setFinished(true); // every layer built as cubes
    } else {
        if (!PixelBuilderModel::checkDic(job.topicId)) {
            error = fmt::format("{}: the topic's models cannot be loaded", job.topicId);
            return false;
        }
        auto& models = PixelBuilderModel::AllShapes_topic[job.topicId];
        if (job.index < 0 || job.index >= static_cast<int>(models.size())) {
            error = fmt::format("{}: topic {} has {} models", id, job.topicId, models.size());
            return false;
        }
        models[static_cast<std::size_t>(job.index)].setFinished(true);
    }
    PixelBuilderManager* game = PixelBuilderManager::Instance.get();
    PlayPanel* panel = PlayPanel::Instance.get();
    if (!game || !panel) {
        error = "the game's scene has no colouring controller or play panel";
        return false;
    }
    if (mode)
        game->GoToLevel(job.modeId, "normal");
    else
        game->GoToLevel(job.topicId, job.index, "normal");
    if (!runUntil(rt, 5000, [&] { return !game->building(); }) || !game->modelOpen()) {
        error = fmt::format("{}: the model cannot be set up", id);
        return false;
    }
    // The capture camera takes the view's tilt and turn itself (it looks from
    // the camera data's angles), so the model stands upright for it: left
    // tilted and turned as the colouring view has it, it would be turned
    // twice and lean to one side in the picture.
    if (Transform* t = game->scene().rotateFlage.get()) t->setLocalEulerAngles({0.f, 0.f, 0.f});
    if (Transform* t = game->scene().shapeParentTrans.get()) t->setLocalEulerAngles({0.f, 0.f, 0.f});
    // The cubes of a finished model grow in as it is entered: a picture taken
    // before they have would show their tops between them.
    const double grown = rt.clock.time() + VoxelLook::kGrowSeconds;
    runUntil(rt, 100, [&] { return rt.clock.time() > grown; });
    const std::string name = mode ? fmt::format("mode_{}", job.modeId) : job.topicId + "_" + std::to_string(job.index);
    RoutineHandle shot = startRoutine(panel, panel->FinishedCaptureScreen(name));
    runUntil(rt, 10, [&] { return !shot.running(); });
    files = panel->lastCapture();
    if (files.size() != 2) {
        error = fmt::format("{}: the capture made no pictures (see the log above)", id);
        return false;
    }
    return true;
}

bool makeThumbnails(const ThumbnailRenderer::Options& o, const ThumbnailRenderer::Job& job,
                    const std::vector<fs::path>& captured, ThumbnailRenderer::Report& report, std::string& error) {
    std::optional<Picture> colour = Thumbnails::read(captured[0], error);
    std::optional<Picture> grey = colour ? Thumbnails::read(captured[1], error) : std::nullopt;
    if (!grey) return false;
    if (grey->width != colour->width || grey->height != colour->height) {
        error = fmt::format("{}: the grey capture is not the size of the coloured one", captured[1].string());
        return false;
    }
    // The grey copy keeps the capture's black background black; the coloured
    // picture says where that background is.
    const std::vector<bool> background = Thumbnails::background(*colour);
    const Picture cut = Thumbnails::cutOut(*colour, background);
    if (job.modeId >= 0) {
        // Both on a transparent ground: the grey one is the silhouette of a
        // mode still to colour, the coloured one its tile once it is done.
        for (const bool inColour : {true, false}) {
            const fs::path file = ThumbnailRenderer::modeIconFile(o.out, job.modeId, inColour);
            const Picture& p = inColour ? cut : Thumbnails::cutOut(*grey, background);
            if (!Thumbnails::writePng(file, Thumbnails::fit(p, ThumbnailRenderer::kModeIconSide), error)) return false;
            report.written.push_back(file);
        }
        return true;
    }
    std::optional<Thumbnails::Card> card = Thumbnails::card(*colour, *grey, error);
    if (!card) return false;
    const fs::path colourFile = ThumbnailRenderer::colourFile(o.out, job.topicId, job.index);
    const fs::path greyFile = ThumbnailRenderer::greyFile(o.out, job.topicId, job.index);
    if (!Thumbnails::writePng(colourFile, card->colour, error)) return false;
    report.written.push_back(colourFile);
    if (!Thumbnails::writeJpeg(greyFile, card->grey, Thumbnails::kJpegQuality, error)) return false;
    report.written.push_back(greyFile);
    if (job.icon) {
        const fs::path icon = ThumbnailRenderer::iconFile(o.out, job.topicId);
        if (!Thumbnails::writePng(icon, Thumbnails::fit(cut, Thumbnails::kIconSide), error)) return false;
        report.written.push_back(icon);
    }
    return true;
}

} // namespace

fs::path ThumbnailRenderer::colourFile(const fs::path& out, const std::string& topicId, int index) {
    return fileOfUrl(out, topicId, index, true);
}

fs::path ThumbnailRenderer::greyFile(const fs::path& out, const std::string& topicId, int index) {
    return fileOfUrl(out, topicId, index, false);
}

fs::path ThumbnailRenderer::iconFile(const fs::path& out, const std::string& topicId) {
    return out / "mode_icons" / (topicId + ".png");
}

fs::path ThumbnailRenderer::modeIconFile(const fs::path& out, int modeId, bool colour) {
    return out / "mode_icons" / fmt::format("{}_{}.png", modeId, colour ? "color" : "gray");
}

bool ThumbnailRenderer::run(const Options& o, const std::vector<Job>& jobs, Report& report) {
    ScratchFolder scratch("voxtool-thumbnails");
    if (scratch.path.empty()) {
        report.errors.push_back("cannot make a scratch folder for the game's data");
        return false;
    }
    std::string error;
    bool ok = true;
    {
        ModelCaches models; // emptied again after the engine's scene is gone
        // The game's engine on the scratch folder and the assets; its store
        // starts empty.
        std::unique_ptr<KeyValueStore> store = KeyValueStore::open(scratch.path / Engine::kStoreFile, {}, error);
        if (!store) {
            report.errors.push_back(error);
            return false;
        }
        Engine engine({.paths = {scratch.path, scratch.path / "config", scratch.path / "cache"},
                       .assets = o.assets,
                       .store = std::move(store)});
        if (!engine.openWindow({.width = 540, .height = 960, .title = "voxtool thumbnails", .hidden = true},
                               error)) {
            report.errors.push_back(fmt::format(
                "no GL window ({}); on a machine without a display run it under xvfb-run", error));
            return false;
        }
        initImageDecoders();
        {
            Runtime& rt = engine.runtime;
            buildMainScene(rt.scene);
            enableDrawing(rt.scene);
            if (PlayPanel* panel = PlayPanel::Instance.get()) panel->captureSize = o.captureSize;
            for (const Job& job : jobs) {
                std::vector<fs::path> captured;
                if (!capture(rt, job, captured, error) || !makeThumbnails(o, job, captured, report, error)) {
                    report.errors.push_back(error);
                    ok = false;
                }
            }
            if (PixelBuilderManager* game = PixelBuilderManager::Instance.get()) game->releaseScene();
            rt.runFrame();
        }
    }
    return ok;
}

} // namespace vb::voxtool
