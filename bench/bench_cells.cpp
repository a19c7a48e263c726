// bench_cells: the cost of the colouring cells and their occlusion shading.
// A cell's record is the voxel batch's (the one the renderer draws), so every
// figure includes writing the batch: the same work a headless run does, and
// all the CPU work a windowed one does before it rebuilds the touched chunks.
//
//   cmake --preset release && cmake --build --preset release --target bench_cells
//   build/release/bench_cells --benchmark_repetitions=5
//
// Index:
//   --- Models ---        synthetic solids and shells, and the monument from testdata
//   --- Colouring ---     one tap: grid entry, 18-neighbour refresh, CUBE, the batch's marks;
//                         per-cell latencies, and the whole-model refresh side by side
//   --- Building ---      every layer of a finished model as cubes, one full refresh
//   --- Memory ---        heap bytes per cell and per voxel
//
// Goals: a tap costs at most 20 us on average and 0.5 ms at the 99th
// percentile and at least 500 times less than refreshing the whole model;
// building a finished 100 x 100 x 100-class model takes at most 150 ms of CPU;
// a cell takes at most 200 bytes.
//
// The voxel lists (Points) are made before the clock starts: they are the
// controller's, made from the record before any cell exists.

#include "engine/core/Random.hpp"
#include "engine/core/Scene.hpp"
#include "game/coloring/CellStore.hpp"
#include "game/coloring/VertexAOUtils.hpp"
#include "game/model/Point.hpp"
#include "game/model/VoxelGrid.hpp"

// The monument is read with the content pipeline's .vox reader.
#include "game/model/VoxReader.hpp"
#define VB_BENCH_HAS_VOX 1

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace vb;

namespace {

// --- Models ---

struct Model {
    std::string name;
    ShapeSize size;
    std::vector<std::vector<Point>> layers; // by height, stable once made
    std::size_t voxels = 0;
};

// The controller's voxel lists from a record's grid: walked x, then z, then y,
// each voxel appended to its layer.
std::unique_ptr<Model> fromGrid(std::string name, const VoxelGrid& g) {
    auto m = std::make_unique<Model>();
    m->name = std::move(name);
    m->size = {g.sizeX(), g.sizeY(), g.sizeZ()};
    m->layers.resize(static_cast<std::size_t>(g.sizeY()));
    for (int x = 0; x < g.sizeX(); ++x)
        for (int z = 0; z < g.sizeZ(); ++z)
            for (int y = 0; y < g.sizeY(); ++y) {
                const int v = g.at(x, z, y);
                if (v == VoxelGrid::kEmpty) continue;
                Point p;
                p.pos = glm::vec3(x, y, z);
                p.number = v;
                p.color = glm::vec4(float(v % 7) / 7.f, float(v % 5) / 5.f, float(v % 3) / 3.f, 1.f);
                m->layers[static_cast<std::size_t>(y)].push_back(std::move(p));
                ++m->voxels;
            }
    return m;
}

std::unique_ptr<Model> makeBox(int n, bool shell) {
    VoxelGrid g(n, n, n);
    for (int x = 0; x < n; ++x)
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y) {
                const bool border = x == 0 || y == 0 || z == 0 || x == n - 1 || y == n - 1 || z == n - 1;
                if (!shell || border) g.set(x, z, y, static_cast<std::uint8_t>((x + 3 * y + 7 * z) % 20));
            }
    return fromGrid(shell ? fmt::format("shell {0}^3", n) : fmt::format("solid {0}^3", n), g);
}

// The large monument of the shared test models, read at run time only. The
// file is z up; the game's layers are y.
std::unique_ptr<Model> loadMonument() {
#ifdef VB_BENCH_HAS_VOX
    std::string error;
    auto scene = VoxReader::readFile(VB_TESTDATA_DIR "/vox/samples/monu1.vox", error);
    if (!scene || scene->models.empty()) return std::make_unique<Model>();
    const auto& vm = scene->models.front();
    VoxelGrid g(vm.sizeX, vm.sizeY, vm.sizeZ);
    for (const auto& v : vm.voxels)
        g.set(v.x, v.y, v.z, static_cast<std::uint8_t>(v.colorIndex - 1));
    return fromGrid("monu1.vox", g);
#else
    return std::make_unique<Model>();
#endif
}

const Model& model(int which) {
    static std::unique_ptr<Model> models[3];
    auto& m = models[which];
    if (!m) {
        if (which == 0) m = makeBox(100, false);
        if (which == 1) m = makeBox(100, true);
        if (which == 2) m = loadMonument();
    }
    return *m;
}

bool hasModel(int which) {
    return which != 2 || model(2).voxels > 0;
}

// The colouring controller's cells: a store bound to the batch on the rig's
// `shapes`, as the game has it.
struct Cells {
    Cells() { store.bind(scene.createObject("shapes")->addComponent<VoxelBatch>()); }
    Scene scene;
    CellStore store;
};

// Cells for layers [0, upTo) as cubes in the grid; layer upTo (if any) as
// tiles returned in `tiles`. Room for the whole model first, as the set-up makes it.
void build(CellStore& store, const Model& m, std::size_t upTo, std::vector<ShapeDescription>* tiles) {
    store.clear();
    store.paintedShape.reset(m.size);
    store.reserve(m.voxels);
    for (std::size_t y = 0; y < m.layers.size() && y <= upTo; ++y)
        for (const Point& p : m.layers[y]) {
            if (y < upTo) {
                const ShapeDescription c = store.create(p, ShapeType::CUBE, false);
                store.paintedShape.set(int(p.pos.x), int(p.pos.y), int(p.pos.z), c.index());
            } else {
                const ShapeDescription c = store.create(p, ShapeType::TILE, true);
                if (tiles) tiles->push_back(c);
            }
        }
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(q * double(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
    return v[i];
}

using SteadyClock = std::chrono::steady_clock;
double micros(SteadyClock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// --- Colouring ---

// Colours the 10 000 tiles of layer 50 of the solid, in a shuffled order,
// above 50 finished layers (500 000 cubes).
void BM_ColorOneCell(benchmark::State& state) {
    const Model& m = model(0);
    const std::size_t layer = 50;
    Cells cells;
    CellStore& store = cells.store;
    std::vector<ShapeDescription> tiles;
    build(store, m, layer, &tiles);
    VertexAOUtils::updateAll(store);

    std::vector<double> latencies;
    double refreshAllMicros = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const ShapeDescription& t : tiles) {
            const glm::ivec3 p = t.grid();
            store.paintedShape.set(p.x, p.y, p.z, PaintedShape::kEmpty);
            t.setShapeType(ShapeType::TILE);
        }
        Random::seed(5);
        for (std::size_t i = tiles.size(); i > 1; --i)
            std::swap(tiles[i - 1], tiles[static_cast<std::size_t>(Random::intExclusive(0, int(i)))]);
        state.ResumeTiming();

        for (const ShapeDescription& t : tiles) {
            const auto t0 = SteadyClock::now();
            const glm::ivec3 p = t.grid();
            store.paintedShape.set(p.x, p.y, p.z, t.index());
            VertexAOUtils::updateAOAround(store, t);
            t.setShapeType(ShapeType::CUBE);
            latencies.push_back(micros(SteadyClock::now() - t0));
        }

        state.PauseTiming();
        const auto t0 = SteadyClock::now();
        VertexAOUtils::updateAll(store);
        refreshAllMicros += micros(SteadyClock::now() - t0);
        state.ResumeTiming();
    }
    double sum = 0;
    for (double l : latencies)
        sum += l;
    const double mean = sum / double(latencies.size());
    state.counters["cell_mean_us"] = mean;
    state.counters["cell_p99_us"] = percentile(latencies, 0.99);
    state.counters["cell_max_us"] = *std::max_element(latencies.begin(), latencies.end());
    state.counters["refresh_all_ms"] = refreshAllMicros / double(state.iterations()) / 1000.0;
    state.counters["refresh_all_per_cell"] = refreshAllMicros / double(state.iterations()) / mean;
    state.SetItemsProcessed(static_cast<std::int64_t>(latencies.size()));
}
BENCHMARK(BM_ColorOneCell)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- Building ---

// Arg: 0 the 100^3 solid (1 000 000 voxels), 1 its shell, 2 the monument.
void BM_BuildFinishedModel(benchmark::State& state) {
    const int which = int(state.range(0));
    if (!hasModel(which)) {
        state.SkipWithError("the monument could not be read");
        return;
    }
    const Model& m = model(which);
    Cells cells;
    CellStore& store = cells.store;
    for (auto _ : state) {
        state.PauseTiming();
        store.clear();
        state.ResumeTiming();
        build(store, m, m.layers.size(), nullptr);
        VertexAOUtils::updateAll(store);
        benchmark::DoNotOptimize(store.batch()->stats().dirtyChunks);
    }
    state.SetLabel(
        fmt::format("{0}: {1} voxels in {2} x {3} x {4}", m.name, m.voxels, m.size.x, m.size.y, m.size.z));
    state.counters["voxels"] = double(m.voxels);
}
BENCHMARK(BM_BuildFinishedModel)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// --- Memory ---

std::size_t heapInUse() {
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// Heap growth of 1 000 000 cells: their records in the batch with its chunk
// grid, nothing drawn yet (the renderer's vertex data is the drawing's, not
// the cells'), and the controller's share per voxel.
void BM_BytesPerCell(benchmark::State& state) {
    const Model& m = model(0);
    const double n = double(m.voxels);
    double settled = 0, points = 0;
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        auto cells = std::make_unique<Cells>();
        cells->store.reserve(m.voxels);
        for (const auto& layer : m.layers)
            for (const Point& p : layer)
                cells->store.create(p, ShapeType::CUBE, false);
        settled = double(heapInUse() - before) / n;
        cells.reset();

        const std::size_t beforePoints = heapInUse();
        std::vector<std::vector<Point>> copy = m.layers;
        points = double(heapInUse() - beforePoints) / n;
        benchmark::DoNotOptimize(copy.data());
    }
    const double gridPerVoxel =
        double(sizeof(std::uint32_t)) * double(m.size.x) * double(m.size.y) * double(m.size.z) / n;
    state.counters["cell_bytes"] = settled;
    state.counters["point_bytes"] = points;
    state.counters["grid_bytes"] = gridPerVoxel;
    // Cell + its Point + its grid slot + its handle in the controller's layer list.
    state.counters["voxel_bytes"] = settled + points + gridPerVoxel + double(sizeof(ShapeDescription));
}
BENCHMARK(BM_BytesPerCell)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
