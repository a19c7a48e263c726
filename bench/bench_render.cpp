// bench_render: frame times of the 3D renderer on the large monument model,
// fully coloured (about 157 000 cubes), drawn by the voxel batch and, side by
// side, as one 24-vertex mesh and one draw call per cube.
//
//   cmake --preset release && cmake --build --preset release --target bench_render
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench_render
//   LP_NUM_THREADS=2 xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench_render
//
// Index:
//   --- Model ---       the monument from the shared test models, its occlusion
//   --- Window ---      one 1280 x 720 window and renderer for the whole run
//   --- Frames ---      batch frames, an empty frame, per-cube mesh frames, the first build
//   --- Re-upload ---   one cell coloured: its update and its 18 neighbours'
//   --- Main ---        the summary line with the speed-up
//
// Goals (llvmpipe, 1280 x 720): a batch frame at most 16.7 ms (median) on all
// cores and 33 ms with LP_NUM_THREADS=2, at least 15 times faster than one
// mesh per cube, and re-uploading after one coloured cell at most 1 ms.
// Every frame ends with glFinish, so the time is the GPU's work too; the swap
// to the screen is left out (it is the window system's copy, not ours).
//
// The model is read from ../shared/testdata at run time; it is other people's
// work and is never copied into the project.

#include "engine/core/Scene.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/VoxelBatch.hpp"
#include "engine/render/VoxelLook.hpp"
#include "engine/render/Window.hpp"

// The benchmark programs link the game, not the content tools; the .vox
// reader is one self-contained source, compiled in here to read the monument.
#include "game/model/VoxReader.cpp"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace vb;

namespace {

// --- Model ---

struct Model {
    glm::ivec3 size{0};
    std::vector<VoxelBatch::Cell> cells;
    std::vector<std::uint8_t> solid; // by grid index
    int index(glm::ivec3 p) const { return (p.x * size.z + p.z) * size.y + p.y; }
    bool at(glm::ivec3 p) const {
        return p.x >= 0 && p.y >= 0 && p.z >= 0 && p.x < size.x && p.y < size.y && p.z < size.z &&
               solid[static_cast<std::size_t>(index(p))];
    }
};

// The occlusion factors of the colouring scene: per vertex, 1 when the face
// is covered, else by the two side and the corner voxels in front of it.
std::array<std::uint8_t, 24> occlusion(const Model& m, glm::ivec3 p) {
    std::array<std::uint8_t, 24> ao{};
    for (int i = 0; i < 24; ++i) {
        const auto& a = VoxelCube::kAxes[static_cast<std::size_t>(i)];
        float f = 1.f;
        if (!m.at(p + a.n)) {
            f = VoxelLook::occlusion(m.at(p + a.n + a.s1), m.at(p + a.n + a.s2),
                                      m.at(p + a.n + a.s1 + a.s2));
        }
        ao[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(f * 255.f + 0.5f);
    }
    return ao;
}

const Model& monument() {
    static const Model m = [] {
        Model out;
        std::string error;
        auto scene = VoxReader::readFile(VB_TESTDATA_DIR "/vox/samples/monu1.vox", error);
        if (!scene || scene->models.empty()) {
            std::fprintf(stderr, "bench_render: %s\n", error.c_str());
            return out;
        }
        const auto& vm = scene->models.front();
        // The file is z up; our layers are y.
        out.size = {vm.sizeX, vm.sizeZ, vm.sizeY};
        out.solid.assign(static_cast<std::size_t>(out.size.x * out.size.y * out.size.z), 0);
        for (const auto& v : vm.voxels)
            out.solid[static_cast<std::size_t>(out.index({v.x, v.z, v.y}))] = 1;
        const glm::vec3 offset = glm::vec3(out.size) * 0.5f;
        for (const auto& v : vm.voxels) {
            VoxelBatch::Cell c;
            c.grid = {v.x, v.z, v.y};
            c.position = glm::vec3(c.grid) - offset;
            const VoxColor col = scene->palette[v.colorIndex];
            c.color = glm::vec4(col.r, col.g, col.b, 255) / 255.f;
            c.cube = true;
            c.ao = occlusion(out, c.grid);
            out.cells.push_back(c);
        }
        return out;
    }();
    return m;
}

// --- Window ---

// The engine's window and renderer; its clock is the one the cells' times are
// read against.
struct Stage {
    Window* window = nullptr;
    Renderer* renderer = nullptr;
    glm::ivec2 size{1280, 720};
};

Stage& stage() {
    static Stage s;
    return s;
}

// The colouring view: the camera on -z, the model turned to show its top.
GameObject* setUpScene(Scene& scene) {
    GameObject* cam = scene.createObject("camera");
    cam->addComponent<Camera>()->backgroundColor = {0.96f, 0.94f, 0.9f, 1.f};
    cam->transform()->setPosition({0, 0, -150});
    GameObject* sun = scene.createObject("light");
    sun->transform()->setEulerAngles({50, -30, 0});
    sun->addComponent<Light>()->intensity = 0.6f;
    Light::ambient().setFlat(glm::vec4(0.55f));
    GameObject* shapes = scene.createObject("shapes");
    shapes->transform()->setEulerAngles({-25, 35, 0});
    return shapes;
}

double millis(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double frame(Scene& scene) {
    const auto t0 = std::chrono::steady_clock::now();
    stage().renderer->render(scene, stage().size);
    glFinish();
    return millis(std::chrono::steady_clock::now() - t0);
}

double gBatchMedian = 0, gPlainMedian = 0, gMeshMedian = 0, gReuploadMedian = 0;

bool ready(benchmark::State& state) {
    if (!stage().window) {
        state.SkipWithError("no GL window (run under xvfb-run)");
        return false;
    }
    if (monument().cells.empty()) {
        state.SkipWithError("the monument model could not be read");
        return false;
    }
    return true;
}

// --- Frames ---

void BM_MonumentVoxelBatch(benchmark::State& state) {
    if (!ready(state)) return;
    Scene scene;
    auto* batch = setUpScene(scene)->addComponent<VoxelBatch>();
    for (const auto& c : monument().cells)
        batch->add(c);
    frame(scene); // builds and uploads every chunk
    frame(scene);
    std::vector<double> times;
    for (auto _ : state) {
        const double ms = frame(scene);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    gBatchMedian = median(times);
    const VoxelBatch::Stats s = batch->stats();
    state.counters["median_ms"] = gBatchMedian;
    state.counters["draw_calls"] = stage().renderer->lastPass().drawCalls;
    state.counters["triangles"] = static_cast<double>(stage().renderer->lastPass().triangles);
    state.counters["chunks"] = s.chunks;
    state.counters["cubes"] = static_cast<double>(monument().cells.size());
}
BENCHMARK(BM_MonumentVoxelBatch)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same without the drawing savings (merged faces, chunks out of view or
// hidden left out): every face that shows, in every chunk, as the batch drew
// before them. The ratio to the frame above is what they give.
void BM_MonumentVoxelBatchPlain(benchmark::State& state) {
    if (!ready(state)) return;
    Scene scene;
    auto* batch = setUpScene(scene)->addComponent<VoxelBatch>();
    batch->setMergeFaces(false);
    batch->cullChunks = false;
    for (const auto& c : monument().cells)
        batch->add(c);
    frame(scene);
    frame(scene);
    std::vector<double> times;
    for (auto _ : state) {
        const double ms = frame(scene);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    gPlainMedian = median(times);
    state.counters["median_ms"] = gPlainMedian;
    state.counters["triangles"] = static_cast<double>(stage().renderer->lastPass().triangles);
}
BENCHMARK(BM_MonumentVoxelBatchPlain)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor of a frame: clearing the 1280 x 720 target with nothing to draw.
void BM_EmptyFrame(benchmark::State& state) {
    if (!ready(state)) return;
    Scene scene;
    setUpScene(scene);
    frame(scene);
    std::vector<double> times;
    for (auto _ : state) {
        const double ms = frame(scene);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["median_ms"] = median(times);
}
BENCHMARK(BM_EmptyFrame)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

// The way one would draw cells without a batch: a scene object with its own
// 24-vertex mesh (colours and occlusion in its vertex colours) per cube.
void BM_MonumentMeshPerCube(benchmark::State& state) {
    if (!ready(state)) return;
    Scene scene;
    GameObject* shapes = setUpScene(scene);
    auto material = std::make_shared<Material>(ShaderRegistry::kCube);
    const auto cube = Mesh::makeCube();
    for (const auto& c : monument().cells) {
        GameObject* o = scene.createObject("cube", shapes);
        o->transform()->setLocalPosition(c.position + glm::vec3(0, 0.5f, 0));
        auto* r = o->addComponent<MeshRenderer>();
        r->mesh = cube->clone();
        std::vector<glm::vec4>& colors = r->mesh->editColors();
        for (int i = 0; i < 24; ++i)
            colors[static_cast<std::size_t>(i)] =
                glm::vec4(glm::vec3(c.color), c.ao[static_cast<std::size_t>(i)] / 255.f);
        r->sharedMaterial = material;
    }
    frame(scene); // uploads every mesh
    std::vector<double> times;
    for (auto _ : state) {
        const double ms = frame(scene);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    gMeshMedian = median(times);
    state.counters["median_ms"] = gMeshMedian;
    state.counters["draw_calls"] = stage().renderer->lastPass().drawCalls;
}
BENCHMARK(BM_MonumentMeshPerCube)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Building and uploading every chunk of the monument at once (entering a
// finished model), then drawing the first frame.
void BM_MonumentFirstBuild(benchmark::State& state) {
    if (!ready(state)) return;
    Scene scene;
    auto* batch = setUpScene(scene)->addComponent<VoxelBatch>();
    std::vector<double> times;
    for (auto _ : state) {
        batch->clear();
        const auto t0 = std::chrono::steady_clock::now();
        for (const auto& c : monument().cells)
            batch->add(c);
        frame(scene);
        const double ms = millis(std::chrono::steady_clock::now() - t0);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["median_ms"] = median(times);
}
BENCHMARK(BM_MonumentFirstBuild)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- Re-upload ---

// One tap on a fully coloured monument, as the colouring scene makes it: the
// cell turns from tile to cube (growing, with its burst) and its 18
// neighbours below and around get new occlusion. Timed: the 19 updates, the
// rebuild of the touched chunks and their upload, up to glFinish. Between
// taps the cell is turned back to a tile, untimed.
void BM_ReuploadOneColouredCell(benchmark::State& state) {
    if (!ready(state)) return;
    Scene scene;
    auto* batch = setUpScene(scene)->addComponent<VoxelBatch>();
    const Model& m = monument();
    std::vector<VoxelBatch::Handle> idAt(m.solid.size());
    for (const auto& c : m.cells)
        idAt[static_cast<std::size_t>(m.index(c.grid))] = batch->add(c);
    double now = 100.0;
    batch->pinTime(now);
    frame(scene);
    // Cells on the model's top surface, spread over the model.
    std::vector<VoxelBatch::Handle> taps;
    for (int i = 0; i < batch->size() && taps.size() < 200; i += 97)
        if (!m.at(batch->cell(batch->handle(i)).grid + glm::ivec3(0, 1, 0))) taps.push_back(batch->handle(i));
    std::vector<double> times;
    std::size_t next = 0;
    for (auto _ : state) {
        const VoxelBatch::Handle id = taps[next++ % taps.size()];
        VoxelBatch::Cell c = batch->cell(id);
        c.cube = false;
        batch->update(id, c);
        now += 1.0;
        batch->pinTime(now);
        batch->prepare(now);
        batch->upload();
        glFinish();

        const auto t0 = std::chrono::steady_clock::now();
        c.cube = true;
        c.growStart = c.burstStart = static_cast<float>(now);
        batch->update(id, c);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz)
                for (int dy = -1; dy <= 0; ++dy) {
                    const glm::ivec3 g = c.grid + glm::ivec3(dx, dy, dz);
                    if ((dx || dy || dz) && m.at(g)) {
                        const VoxelBatch::Handle n = idAt[static_cast<std::size_t>(m.index(g))];
                        VoxelBatch::Cell nc = batch->cell(n);
                        nc.ao = occlusion(m, g);
                        batch->update(n, nc);
                    }
                }
        batch->prepare(now);
        batch->upload();
        glFinish();
        const double ms = millis(std::chrono::steady_clock::now() - t0);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        state.counters["chunks_rebuilt"] = batch->stats().rebuilt;
    }
    gReuploadMedian = median(times);
    state.counters["median_ms"] = gReuploadMedian;
}
BENCHMARK(BM_ReuploadOneColouredCell)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// --- Main ---

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::string error;
    Stage& s = stage();
    Engine engine = Engine::forTests();
    if (engine.openWindow({.width = s.size.x, .height = s.size.y, .title = "bench_render"}, error)) {
        s.window = engine.window();
        s.size = s.window->drawableSize();
        s.renderer = engine.renderer();
    } else {
        std::fprintf(stderr, "bench_render: %s\n", error.c_str());
    }
    benchmark::RunSpecifiedBenchmarks();
    if (gBatchMedian > 0) {
        std::printf("\nmonument %zu cubes at %dx%d: batch %.2f ms (without its savings %.2f ms, %.2fx), mesh per "
                    "cube %.1f ms (%.0fx), re-upload after one cell %.3f ms\n",
                    monument().cells.size(), s.size.x, s.size.y, gBatchMedian, gPlainMedian,
                    gBatchMedian > 0 ? gPlainMedian / gBatchMedian : 0.0, gMeshMedian,
                    gMeshMedian > 0 ? gMeshMedian / gBatchMedian : 0.0, gReuploadMedian);
    }
    s = Stage{};
    benchmark::Shutdown();
    return 0;
}
