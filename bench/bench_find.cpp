// bench_find: frames of the find button's glide on the large monument model
// (about 157 000 cubes), in the game's colouring scene at 1280 x 720, against
// still frames of the same view in the same run.
//
//   cmake --preset release && cmake --build --preset release --target bench_find
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench_find
//
// The monument is imported as the content pipeline imports a .vox file (16
// colours) and entered resumed at a layer: its top one (every other layer a
// cube, the whole model drawn) and its middle one. In that layer all but the
// last three tiles of the selected number are coloured, the scene settles,
// and then: still frames, a press of the find button (its view search timed
// on its own), the frames of the glide, and still frames of the framed view.
// A frame is the game's: its logic, the 3D pass and the UI, ended with
// glFinish so the GPU's work is in it (the swap is left out).
//
// Goal (llvmpipe, 1280 x 720): no glide frame over 20.8 ms (48 frames a
// second) on the monument resumed at its top layer.
//
// The model is read from ../shared/testdata at run time; it is other people's
// work and is never copied into the project.

#include "engine/core/Log.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Window.hpp"
#include "engine/ui/UiRenderer.hpp"
#include "game/coloring/CameraController.hpp"
#include "game/coloring/ColoringTestWorld.hpp"
#include "game/coloring/PlayPanel.hpp"
#include "game/model/VoxImporter.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace vb;

namespace {

double millis(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
    double median = 0, max = 0;
    int frames = 0;
};

Figures figuresOf(std::vector<double> v) {
    Figures f;
    f.frames = static_cast<int>(v.size());
    if (v.empty()) return f;
    std::sort(v.begin(), v.end());
    f.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    f.max = v.back();
    return f;
}

struct Stage {
    ColoringTestWorld* w = nullptr;
    Renderer* renderer = nullptr;
    std::unique_ptr<UiRenderer> ui;
    glm::ivec2 size{1280, 720};

    // One frame of the game; its milliseconds.
    double frame() {
        const auto t0 = std::chrono::steady_clock::now();
        w->rt->runFrame();
        renderer->render(w->rt->scene, size);
        if (ui) ui->render(w->rt->scene, size);
        glFinish();
        return millis(std::chrono::steady_clock::now() - t0);
    }
    std::vector<double> frames(int n) {
        std::vector<double> out;
        for (int i = 0; i < n; ++i) out.push_back(frame());
        return out;
    }
};

struct Run {
    Figures before, glide, after;
    double pressMs = 0;
    int targets = 0, hidden = 0, cubes = 0;
    float distanceFrom = 0, distanceTo = 0;
    bool ok = false;
};

Run measure(Stage& s, const Shape& monument, int layer) {
    Run r;
    Shape m = monument;
    m.FinishedLayerID = layer;
    m.lastLayerStatus.clear();
    s.w->putStory(0, std::move(m));
    s.w->enterStory(0);
    PixelBuilderManager& game = s.w->game();
    if (!game.modelOpen()) return r;
    // All but the last three tiles of the selected number.
    std::vector<ShapeDescription> targets = game.findTargets();
    for (std::size_t i = 3; i < targets.size(); ++i) game.colorOneCube(targets[i]);
    r.cubes = game.session().colouredCount();
    s.frames(60); // the grows and bursts end, every chunk is rebuilt and uploaded
    r.before = figuresOf(s.frames(60));
    r.distanceFrom = CameraController::Instance->distance();
    const auto t0 = std::chrono::steady_clock::now();
    if (!game.FindLastTiles()) return r;
    r.pressMs = millis(std::chrono::steady_clock::now() - t0);
    r.targets = static_cast<int>(game.findView().visible.size());
    r.hidden = game.findHiddenCount();
    std::vector<double> glide;
    for (int i = 0; i < 200 && game.findGlideRunning(); ++i) glide.push_back(s.frame());
    r.glide = figuresOf(glide);
    r.distanceTo = CameraController::Instance->distance();
    s.frames(30); // the pulse
    r.after = figuresOf(s.frames(60));
    game.ReturnLevelsPanel();
    s.frames(3);
    r.ok = true;
    return r;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark", 11) != 0) {
            std::fprintf(stderr, "usage: bench_find\n");
            return 2;
        }
    std::string error;
    auto monument = VoxImporter::importFile(VB_TESTDATA_DIR "/vox/samples/monu1.vox", 16, error);
    if (!monument) {
        std::fprintf(stderr, "bench_find: %s\n", error.c_str());
        return 1;
    }
    ColoringTestWorld w;
    Stage s;
    s.w = &w;
    if (!w.engine.openWindow({.width = s.size.x, .height = s.size.y, .title = "bench_find"}, error)) {
        std::fprintf(stderr, "bench_find: %s (run under xvfb-run)\n", error.c_str());
        return 1;
    }
    s.size = w.engine.window()->drawableSize();
    s.renderer = w.engine.renderer();
    s.ui = UiRenderer::create(error);
    if (!s.ui) std::fprintf(stderr, "bench_find: the UI is not drawn: %s\n", error.c_str());
    enableDrawing(w.rt->scene);
    Log::setEcho(false);

    std::printf("the monument, %d x %d x %d, at %dx%d; frame medians and maxima in ms\n", monument->Size.x,
                monument->Size.y, monument->Size.z, s.size.x, s.size.y);
    std::printf("%-7s %7s %7s %7s %9s %9s %9s %9s %9s %9s %8s %6s %15s\n", "layer", "cubes", "targets", "hidden",
                "still med", "still max", "glide med", "glide max", "after med", "after max", "press ms", "frames",
                "distance");
    for (int layer : {monument->Size.y - 1, monument->Size.y / 2}) {
        const Run r = measure(s, *monument, layer);
        if (!r.ok) {
            std::printf("%-7d the model did not open or had nothing to find\n", layer);
            continue;
        }
        std::printf("%-7d %7d %7d %7d %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %8.2f %6d %7.0f -> %5.0f\n", layer, r.cubes,
                    r.targets, r.hidden, r.before.median, r.before.max, r.glide.median, r.glide.max, r.after.median,
                    r.after.max, r.pressMs, r.glide.frames, r.distanceFrom, r.distanceTo);
        std::fflush(stdout);
    }
    Log::drain();
    Log::setEcho(true);
    s.ui.reset();
    return 0;
}
