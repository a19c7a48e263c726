// bench_scene_template: building a story diorama from its scene template.
//
//   cmake --preset release && cmake --build --preset release --target bench_scene_template
//   build/release/bench_scene_template --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// The template has 10 voxel meshes of 32 x 32 x 32 cells (made here: lumpy
// blobs in 12 colours with speckles, so the run-length text and the surface
// are not trivially small), each under a mode object with an anchor, plus two
// point lights and a particle effect. Targets (the story page's): the first
// showing, reading the text, parsing it, meshing and building the tree
// (BM_FirstShow), within 100 ms; a later one from the cache, where the parsed
// template and its meshes are kept and only the tree is built
// (BM_FromCache), within 5 ms. BM_Parse and BM_Mesh split the first showing
// into its two big parts. (The meshes' upload to the GPU happens on their
// first draw and is not part of these.)

#include "engine/core/Scene.hpp"
#include "engine/platform/Resources.hpp"
#include "engine/render/Mesh.hpp"
#include "engine/render/SceneTemplate.hpp"
#include "engine/testing/TempDir.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <string>

namespace {

using vb::SceneTemplate;

constexpr int kSide = 32;
constexpr int kMeshes = 10;

vb::VoxelBox blob(int seed) {
    vb::VoxelBox b;
    b.size = {kSide, kSide, kSide};
    for (int i = 0; i < 12; ++i)
        b.palette.push_back({float(i) / 12.f, 0.5f, 1.f - float(i) / 12.f, 1.f});
    b.cells.assign(b.cellCount(), vb::VoxelBox::kEmpty);
    const float c = kSide / 2.f;
    for (int y = 0; y < kSide; ++y)
        for (int z = 0; z < kSide; ++z)
            for (int x = 0; x < kSide; ++x) {
                const float dx = (x - c) / c, dy = (y - c) / c, dz = (z - c) / c;
                const float lump = 0.15f * std::sin(float(x + seed) * 0.7f) * std::cos(float(z - seed) * 0.5f);
                if (dx * dx + dy * dy + dz * dz > 0.8f + lump) continue;
                const unsigned h = static_cast<unsigned>(x * 73856093 ^ y * 19349663 ^ z * 83492791 ^ seed);
                b.cells[b.index(x, y, z)] = static_cast<std::uint8_t>(h % 17 == 0 ? h % 12 : (y / 3) % 12);
            }
    return b;
}

std::string storyText() {
    SceneTemplate t;
    t.source = "story_bench.json";
    t.root.name = "story_bench";
    SceneTemplate::Node diorama;
    diorama.name = "diorama";
    for (int i = 0; i < kMeshes; ++i) {
        const std::string mesh = "part" + std::to_string(i);
        t.meshes[mesh] = blob(i);
        SceneTemplate::Node mode;
        mode.name = std::to_string(i + 1);
        mode.position = {float(i % 5) * 34.f - 68.f, 0.f, float(i / 5) * 34.f};
        SceneTemplate::Node anchor;
        anchor.name = "anchor";
        anchor.position = {0.f, 34.f, 0.f};
        SceneTemplate::Node part;
        part.name = mesh;
        part.mesh = mesh;
        mode.children = {anchor, part};
        diorama.children.push_back(mode);
    }
    for (int i = 0; i < 2; ++i) {
        SceneTemplate::Node lamp;
        lamp.name = "lamp" + std::to_string(i);
        lamp.position = {float(i) * 40.f - 20.f, 40.f, 10.f};
        lamp.light = SceneTemplate::LightData{vb::Light::Type::Point, glm::vec4(1.f), 0.8f, 30.f};
        diorama.children.push_back(lamp);
    }
    SceneTemplate::Node sparks;
    sparks.name = "sparks";
    sparks.particles = SceneTemplate::ParticleData{};
    t.root.children = {diorama, sparks};
    return t.toJson().dump();
}

struct Fixture {
    vb::testing::TempDir dir{"vb-bench-template"};
    std::string text = storyText();
    Fixture() { std::ofstream(dir / "story_bench.json") << text; }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_FirstShow(benchmark::State& state) {
    Fixture& f = fixture();
    vb::Resources res(f.dir.path());
    for (auto _ : state) {
        vb::SceneTemplateCache cache; // nothing kept from the last round
        vb::Scene scene;
        std::string error;
        auto t = cache.get(res, "story_bench", error);
        vb::GameObject* story = t ? t->instantiate(scene, nullptr, error) : nullptr;
        if (!story) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(story);
    }
    state.counters["json_MB"] = static_cast<double>(f.text.size()) / 1e6;
}

void BM_FromCache(benchmark::State& state) {
    Fixture& f = fixture();
    vb::Resources res(f.dir.path());
    vb::SceneTemplateCache cache;
    std::string error;
    if (!cache.preload(res, "story_bench", error)) state.SkipWithError(error.c_str());
    for (auto _ : state) {
        vb::Scene scene;
        auto t = cache.get(res, "story_bench", error);
        vb::GameObject* story = t ? t->instantiate(scene, nullptr, error) : nullptr;
        benchmark::DoNotOptimize(story);
    }
}

void BM_Parse(benchmark::State& state) {
    const std::string& text = fixture().text;
    for (auto _ : state) {
        std::string error;
        auto t = SceneTemplate::parse(text, "story_bench.json", error);
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Mesh(benchmark::State& state) {
    const vb::VoxelBox box = blob(3);
    std::size_t vertices = 0;
    for (auto _ : state) {
        auto m = vb::VoxelMesh::build(box);
        vertices = m->vertexCount();
        benchmark::DoNotOptimize(m);
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}

} // namespace

BENCHMARK(BM_FirstShow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mesh)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
