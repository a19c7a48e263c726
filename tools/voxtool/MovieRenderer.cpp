/*
 * Renders a model to files by running the game's engine in a hidden window on a temporary data
 * folder. Both entry points pass their work to withEngine, which sets up the engine, runs the work
 * and puts its error text into the report. The work finds the model by its id and drives a
 * TurntableMovie, either step by step to a finished movie or for a single still per icon size.
 * Paths are added to the report as files are written, so a run that fails later still lists the
 * earlier ones.
 */
#include "tools/voxtool/MovieRenderer.hpp"

#include "engine/platform/KeyValueStore.hpp"
#include "engine/render/AnimatedWebp.hpp"
#include "engine/render/RenderTexture.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/Engine.hpp"
#include "game/coloring/TurntableMovie.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "tools/voxtool/ScratchFolder.hpp"

#include <fmt/format.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace vb::voxtool {

namespace fs = std::filesystem;

namespace {

// "3": story model 3 (mode id 2); "Home5": topic Home's model 5.
std::optional<TurntableMovie::Model> findModel(const std::string& id, std::string& error) {
    // Walks back over the trailing digits to find where the number starts: 4 for 'Home5', 0 for
    // '3', and the full length when there is no number.
    std::size_t digits = id.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(id[digits - 1])))
        --digits;
    // At most 6 digits are let through, so the stoi below always has digits to read and can't
    // overflow an int.
    if (id.empty() || digits == id.size() || id.size() - digits > 6) {
        error = fmt::format("{} names no model (3 for story model 3, Home5 for a topic's)", id);
        return std::nullopt;
    }
    const int number = std::stoi(id.substr(digits));
    if (digits == 0) {
        // Story numbers start at 1, so '0' is refused before any lookup.
        if (number < 1 || !PixelBuilderModel::checkStoryDic(number - 1)) {
            error = fmt::format("there is no story model {}", number);
            return std::nullopt;
        }
        return TurntableMovie::of(PixelBuilderModel::allShapes_story.at(number));
    }
    const std::string topic = id.substr(0, digits);
    if (!PixelBuilderModel::checkDic(topic)) {
        error = fmt::format("there is no topic {}", topic);
        return std::nullopt;
    }
    const auto& models = PixelBuilderModel::AllShapes_topic.at(topic);
    // Topic models count from 0: a topic with 3 models accepts 0, 1 and 2.
    if (static_cast<std::size_t>(number) >= models.size()) {
        error = fmt::format("topic {} has {} models", topic, models.size());
        return std::nullopt;
    }
    return TurntableMovie::of(models[static_cast<std::size_t>(number)]);
}

// The game's engine on a scratch folder, with a hidden window, for `work`.
bool withEngine(const MovieRenderer::Options& o, MovieRenderer::Report& report,
                const std::function<bool(Engine&, std::string&)>& work) {
    // Declared before the store and the engine, so it is destroyed after both and the folder
    // outlasts everything that uses it.
    ScratchFolder scratch("voxtool-movie");
    if (scratch.path.empty()) {
        report.errors.push_back("cannot make a scratch folder for the game's data");
        return false;
    }
    std::string error;
    // The model tables are static and outlive an engine, so they are reset before the work and
    // again after it, to keep one run's state out of the next.
    PixelBuilderModel::resetForTests();
    bool ok = false;
    {
        // The inner block makes the engine go away before the second reset below. The store is
        // opened first because its ownership passes to the engine.
        std::unique_ptr<KeyValueStore> store =
            KeyValueStore::open(scratch.path / Engine::kStoreFile, {}, error);
        if (!store) {
            report.errors.push_back(error);
            return false;
        }
        Engine engine({.paths = {scratch.path, scratch.path / "config", scratch.path / "cache"},
                       .assets = o.assets,
                       .store = std::move(store)});
        if (!engine.openWindow({.width = 256, .height = 256, .title = "voxtool movie", .hidden = true},
                               error)) {
            report.errors.push_back(fmt::format(
                "no GL window ({}); on a machine without a display run it under xvfb-run", error));
            return false;
        }
        // The work reports failure by returning false with its reason in error, which is then
        // added to the report here.
        ok = work(engine, error);
        if (!ok) report.errors.push_back(error);
    }
    PixelBuilderModel::resetForTests();
    return ok;
}

} // namespace

bool MovieRenderer::movie(const Options& o, const std::string& id, Report& report) {
    return withEngine(o, report, [&](Engine& engine, std::string& error) {
        std::optional<TurntableMovie::Model> model = findModel(id, error);
        if (!model) return false;
        TurntableMovie movie(std::move(*model), TurntableMovie::Options{.folder = o.out});
        // Each step needs the engine's renderer, so the movie is driven from this thread until its
        // state is no longer Running.
        while (movie.state() == TurntableMovie::State::Running) {
            movie.step(*engine.renderer());
            // All frames are drawn but the movie is not finished yet, so the loop pauses briefly
            // between polls instead of spinning.
            if (movie.framesRendered() == movie.frameCount())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (movie.state() != TurntableMovie::State::Done) {
            error = movie.error();
            return false;
        }
        report.written.push_back(movie.file());
        const std::optional<AnimatedWebp::Animation> a = AnimatedWebp::read(movie.file(), error);
        if (!a || a->frames.empty()) return false;
        const std::size_t n = a->frames.size();
        // For 24 frames these are 0, 12 and 23. The check for an empty list above keeps n - 1 from
        // wrapping around. A very short movie repeats an index, and then the same PNG is written
        // and listed again.
        for (const std::size_t i : {std::size_t(0), n / 2, n - 1}) {
            const fs::path png = o.out / fmt::format("frame_{:02}.png", i);
            if (!RenderTexture::writePng(png, a->width, a->height, a->frames[i].rgba, error)) return false;
            report.written.push_back(png);
        }
        return true;
    });
}

bool MovieRenderer::icon(const Options& o, const std::string& id, const std::vector<int>& sides,
                         Report& report) {
    return withEngine(o, report, [&](Engine& engine, std::string& error) {
        for (const int side : sides) {
            // Looked up anew for each side, because the model is moved into the TurntableMovie
            // below.
            std::optional<TurntableMovie::Model> model = findModel(id, error);
            if (!model) return false;
            // Drawn four times larger and averaged down: smooth edges even at 64.
            TurntableMovie still(std::move(*model),
                                 TurntableMovie::Options{.side = side, .supersample = 4, .folder = o.out});
            still.transparent = true;
            // The icon is the movie's last frame; indices start at 0, hence the - 1.
            const std::vector<std::uint8_t> px =
                still.renderFrame(*engine.renderer(), still.frameCount() - 1);
            if (px.empty()) {
                error = still.error();
                return false;
            }
            // Side 64 gives the folder 64x64/apps under the output folder.
            const fs::path file = o.out / fmt::format("{0}x{0}", side) / "apps" / (o.iconName + ".png");
            std::error_code ec;
            fs::create_directories(file.parent_path(), ec);
            if (!RenderTexture::writePng(file, side, side, px, error)) return false;
            report.written.push_back(file);
        }
        return true;
    });
}

} // namespace vb::voxtool
