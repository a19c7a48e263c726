// bench_story: the story page with the largest shipped story (the template
// with the most voxels), in the game's main scene at 1280 x 720.
//
//   cmake --preset release && cmake --build --preset release --target bench_story
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench_story
//
// Index:
//   --- Stage ---    one window, renderer and UI renderer, the main scene
//   --- Show ---     the first showing (template read, objects and meshes built,
//                    its first frame drawn) and showing it again
//   --- Frames ---   frames of the page with its diorama and tiles
//   --- Main ---
//
// Goals (llvmpipe, 1280 x 720): a frame of the page at most 16.7 ms (median);
// showing the largest story the first time (its template read and built, the
// story object and its tiles made) at most 100 ms, again at most 5 ms. The
// frame drawn right after a showing is printed beside it (the meshes reach
// the GPU there). Every frame ends with glFinish, so the GPU's work is in it.

#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/platform/Resources.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/UiRenderer.hpp"
#include "game/pages/StoryPageManager.hpp"
#include "game/scene/MainScene.hpp"
#include "game/story/ResourcesManager.hpp"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace vb;

namespace {

// --- Stage ---

struct Stage {
    Engine* engine = nullptr;
    Window* window = nullptr;
    Renderer* renderer = nullptr;
    std::unique_ptr<UiRenderer> ui;
    glm::ivec2 size{1280, 720};
    int storyId = -1;
    std::uintmax_t templateBytes = 0;
};

Stage& stage() {
    static Stage s;
    return s;
}

double millis(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Where a frame's time went: its logic, the 3D pass, the UI over it.
struct FrameParts {
    double logicMs = 0, sceneMs = 0, uiMs = 0;
};

// One frame of the game: its logic, the 3D pass and the UI over it. With
// `split` the 3D pass is waited for on its own (one more wait for the GPU),
// so that the parts can be told apart.
FrameParts frame(bool split = false) {
    Stage& s = stage();
    FrameParts parts;
    auto t0 = std::chrono::steady_clock::now();
    auto lap = [&t0](double& into) {
        const auto now = std::chrono::steady_clock::now();
        into = std::chrono::duration<double, std::milli>(now - t0).count();
        t0 = now;
    };
    s.engine->runtime.runFrame();
    lap(parts.logicMs);
    s.renderer->render(s.engine->runtime.scene, s.size);
    if (split) glFinish();
    lap(parts.sceneMs);
    if (s.ui) s.ui->render(s.engine->runtime.scene, s.size);
    glFinish();
    lap(parts.uiMs);
    return parts;
}

// The story whose template file is the largest.
void pickLargestStory() {
    Stage& s = stage();
    const ResourcesManager* res = ResourcesManager::Instance.get();
    if (!res) return;
    for (const auto& [id, info] : res->allStoryModesInfo) {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(
            Resources::current()->root() / ("stories_complete/story_" + std::to_string(id) + ".json"), ec);
        if (!ec && bytes > s.templateBytes) {
            s.templateBytes = bytes;
            s.storyId = id;
        }
    }
}

bool ready(benchmark::State& state) {
    if (!stage().window) {
        state.SkipWithError("no GL window (run under xvfb-run)");
        return false;
    }
    if (stage().storyId < 0) {
        state.SkipWithError("no story templates in the assets");
        return false;
    }
    return true;
}

// Shows the story; the time of Show itself (the story object, its tiles) and
// of the frame after it (the meshes reach the GPU there) go to `showMs` and
// `frameMs` (its parts to `parts`). With `more`, the frames after that one
// (the cover still up) go to `later`.
void show(double& showMs, double& frameMs, FrameParts* parts = nullptr, std::vector<double>* later = nullptr,
          int more = 0) {
    const StoryInfo info = *ResourcesManager::Instance->storyInfo(stage().storyId);
    const StoryData data;
    const auto t0 = std::chrono::steady_clock::now();
    StoryPageManager::Instance->Show(&info, &data);
    const auto t1 = std::chrono::steady_clock::now();
    const FrameParts p = frame(parts != nullptr);
    showMs = millis(t1 - t0);
    frameMs = millis(std::chrono::steady_clock::now() - t1);
    if (parts) *parts = p;
    for (int i = 0; i < more && later; ++i) {
        const auto f0 = std::chrono::steady_clock::now();
        frame();
        later->push_back(millis(std::chrono::steady_clock::now() - f0));
    }
}

double gTemplate = 0, gFirst = 0, gFirstFrame = 0, gAgain = 0, gAgainFrame = 0, gFrame = 0;
FrameParts gFirstParts;
std::vector<double> gFirstLater; // the frames after the first one

// --- Show ---

// Runs once: the first showing can only be measured once per run. The
// template's read and build (ResourcesManager, cached after) is timed apart.
void BM_ShowLargestStoryFirstTime(benchmark::State& state) {
    if (!ready(state)) return;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ResourcesManager::Instance->GetStoryById(stage().storyId);
        gTemplate = millis(std::chrono::steady_clock::now() - t0);
        show(gFirst, gFirstFrame, &gFirstParts, &gFirstLater, 11);
        state.SetIterationTime((gTemplate + gFirst) / 1000.0);
    }
    state.counters["template_ms"] = gTemplate;
    state.counters["show_ms"] = gFirst;
    state.counters["first_frame_ms"] = gFirstFrame;
    state.counters["first_frame_scene_ms"] = gFirstParts.sceneMs;
    state.counters["first_frame_ui_ms"] = gFirstParts.uiMs;
    state.counters["next_frames_max_ms"] =
        gFirstLater.empty() ? 0.0 : *std::max_element(gFirstLater.begin(), gFirstLater.end());
    state.counters["template_kb"] = static_cast<double>(stage().templateBytes) / 1024.0;
}
BENCHMARK(BM_ShowLargestStoryFirstTime)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ShowLargestStoryAgain(benchmark::State& state) {
    if (!ready(state)) return;
    std::vector<double> shows, frames;
    for (auto _ : state) {
        StoryPageManager::Instance->Hide();
        frame();
        double ms = 0, frameMs = 0;
        show(ms, frameMs);
        shows.push_back(ms);
        frames.push_back(frameMs);
        state.SetIterationTime(ms / 1000.0);
    }
    gAgain = median(shows);
    gAgainFrame = median(frames);
    state.counters["median_ms"] = gAgain;
    state.counters["frame_after_ms"] = gAgainFrame;
}
BENCHMARK(BM_ShowLargestStoryAgain)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- Frames ---

void BM_StoryPageFrame(benchmark::State& state) {
    if (!ready(state)) return;
    if (!StoryPageManager::Instance->shown()) {
        double ms = 0, frameMs = 0;
        show(ms, frameMs);
    }
    for (int i = 0; i < 60; ++i) frame(); // the strip built and opened
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        const double ms = millis(std::chrono::steady_clock::now() - t0);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    gFrame = median(times);
    state.counters["median_ms"] = gFrame;
    state.counters["draw_calls"] = stage().renderer->lastPass().drawCalls;
    state.counters["triangles"] = static_cast<double>(stage().renderer->lastPass().triangles);
}
BENCHMARK(BM_StoryPageFrame)->Iterations(120)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// --- Main ---

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::string error;
    Stage& s = stage();
    Engine engine = Engine::forTests({.assets = VB_SOURCE_DIR "/assets"});
    s.engine = &engine;
    if (engine.openWindow({.width = s.size.x, .height = s.size.y, .title = "bench_story"}, error)) {
        s.window = engine.window();
        s.size = s.window->drawableSize();
        s.renderer = engine.renderer();
        s.ui = UiRenderer::create(error);
        if (!s.ui) std::fprintf(stderr, "bench_story: the UI cannot be drawn: %s\n", error.c_str());
    } else {
        std::fprintf(stderr, "bench_story: %s\n", error.c_str());
    }
    buildMainScene(engine.runtime.scene);
    if (s.window) enableDrawing(engine.runtime.scene);
    pickLargestStory();
    // The game has drawn its home page before a story opens (fonts and the UI
    // art are up by then).
    if (s.window) {
        if (GameObject* home = engine.runtime.scene.find("canvas/home page")) home->setActive(true);
        for (int i = 0; i < 3; ++i) frame();
        if (GameObject* home = engine.runtime.scene.find("canvas/home page")) home->setActive(false);
    }
    benchmark::RunSpecifiedBenchmarks();
    if (s.storyId >= 0) {
        std::string later;
        for (double ms : gFirstLater) later += fmt::format(" {:.1f}", ms);
        std::printf("\nthe frame after the first show: logic %.1f, 3D %.1f, UI %.1f ms; the next frames:%s ms\n",
                    gFirstParts.logicMs, gFirstParts.sceneMs, gFirstParts.uiMs, later.c_str());
    }
    if (s.storyId >= 0)
        std::printf("\nstory %d (%ju KB template) at %dx%d: first show %.1f ms (template %.1f + Show %.1f; the frame "
                    "after it %.1f), again %.2f ms (the frame after it %.1f), a frame of the page %.2f ms\n",
                    s.storyId, s.templateBytes / 1024, s.size.x, s.size.y, gTemplate + gFirst, gTemplate, gFirst,
                    gFirstFrame, gAgain, gAgainFrame, gFrame);
    s.ui.reset();
    s.engine = nullptr;
    benchmark::Shutdown();
    return 0;
}
