// bench_scale_play: playing generated models of 1 thousand to 1 million
// voxels on the main thread: the set-up of a model resumed at its top layer,
// one cell of a fresh model, and a bomb.
//
//   cmake --preset release && cmake --build --preset release --target bench_scale_play
//   build/release/bench_scale_play --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// Index:
//   --- Models ---   solid, hollow and half-random, made once per size
//   --- Set-up ---   frames until playable, game time, the longest frame
//   --- Cells ---    one tile, with everything it does; the driver's colorCell
//   --- Bomb ---     every tile of a number in the layer being coloured
//
// Goals: a 1M solid resumed at its top layer is playable within 1.5 s of game
// time (frames at 48 a second, a longer frame taking its own time) with no
// frame over 50 ms; a cell costs at most 20 us on average at every size; a
// bomb on a hollow 1M model takes at most 20 ms. Each set-up also makes the
// same cells in one go without frames (cells_ms): the baseline of the same
// run, against which game_s shows what the spreading costs.

#include "bench/ScalePlay.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <map>
#include <memory>
#include <utility>

using namespace vb;
using bench::ModelKind;

namespace {

// --- Models ---

const Shape& model(ModelKind kind, int voxels) {
    static std::map<std::pair<int, int>, std::unique_ptr<Shape>> made;
    auto& m = made[{static_cast<int>(kind), voxels}];
    if (!m) m = std::make_unique<Shape>(bench::makeModel(kind, voxels));
    return *m;
}

ModelKind kindOf(const benchmark::State& state) {
    return static_cast<ModelKind>(state.range(0));
}

void label(benchmark::State& state, const Shape& m) {
    state.SetLabel(fmt::format("{} {} voxels in {} x {} x {}", bench::kindName(kindOf(state)), bench::voxelCount(m), m.Size.x,
                               m.Size.y, m.Size.z));
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int kind : {0, 1, 2})
        for (int n : {1'000, 10'000, 100'000, 300'000, 1'000'000}) b->Args({kind, n});
}

// --- Set-up ---

void BM_SetupResumedAtTop(benchmark::State& state) {
    const Shape& m = model(kindOf(state), static_cast<int>(state.range(1)));
    bench::SetupFigures f;
    for (auto _ : state) f = bench::measureSetup(m, m.Size.y - 1);
    if (!f.playable) state.SkipWithError("the set-up did not end with the model open");
    label(state, m);
    state.counters["frames"] = f.frames;
    state.counters["game_s"] = f.gameSeconds;
    state.counters["max_frame_ms"] = f.maxFrameMs;
    state.counters["first_frame_ms"] = f.firstFrameMs;
    state.counters["cpu_ms"] = f.cpuMs;
    state.counters["cells_ms"] = f.cellsMs;
    state.counters["begin_ms"] = f.beginMs;
    state.counters["build_ms"] = f.buildMs;
}
BENCHMARK(BM_SetupResumedAtTop)->Apply(sizes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- Cells ---

void BM_CellFresh(benchmark::State& state) {
    const Shape& m = model(kindOf(state), static_cast<int>(state.range(1)));
    bench::CellFigures f;
    for (auto _ : state) f = bench::measureCells(m, 0, 1000);
    label(state, m);
    state.counters["cells"] = f.cells;
    state.counters["cell_mean_us"] = f.meanUs;
    state.counters["cell_cpu_mean_us"] = f.cpuMeanUs;
    state.counters["cell_p99_us"] = f.p99Us;
    state.counters["cell_max_us"] = f.maxUs;
    state.counters["driver_cell_us"] = f.driverMeanUs;
    state.counters["rules_cell_us"] = f.rulesMeanUs;
}
BENCHMARK(BM_CellFresh)->Apply(sizes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- Bomb ---

void BM_Bomb(benchmark::State& state) {
    const Shape& m = model(kindOf(state), static_cast<int>(state.range(1)));
    bench::BombFigures f;
    for (auto _ : state) f = bench::measureBomb(m, static_cast<int>(state.range(2)));
    label(state, m);
    state.counters["bomb_ms"] = f.ms;
    state.counters["tiles"] = f.tiles;
    state.counters["unlight_ms"] = f.unlightMs;
}
// The floor of the hollow box (its biggest layer), its middle (a ring), and a solid's floor.
BENCHMARK(BM_Bomb)
    ->Args({1, 1'000'000, 0})
    ->Args({1, 1'000'000, 120})
    ->Args({0, 1'000'000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
