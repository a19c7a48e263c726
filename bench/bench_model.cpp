// bench_model: reading and writing a large model record.
//
//   cmake --preset release && cmake --build --preset release --target bench_model
//   build/release/bench_model --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// The model is 100 x 100 x 100: a ball of voxels in 40 colours with empty
// space around it, about 3.4 MB of JSON. Targets: Shape::fromJson (parse and
// validate) within 15 ms and at least 8 times faster than nlohmann-json's DOM
// parse of the same text; Shape::toJson at least 300 MB/s.
//
// BM_LoadVsDomParse times both readers in the same iterations, one after the
// other, so machine load hits both alike; its counter dom_over_ours is the
// speed-up (total DOM parse time / total Shape::fromJson time).

#include "engine/platform/Settings.hpp"
#include "game/model/Scramble.hpp"
#include "game/model/Shape.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using vb::Shape;

Shape bigModel() {
    constexpr int n = 100;
    Shape s;
    // (Assigned through std::string: GCC 12 warns about a literal here at -O3.)
    s.ShapeID = std::to_string(1);
    s.Name = std::string("bench ball");
    s.Points = vb::VoxelGrid(n, n, n);
    for (int x = 0; x < n; ++x)
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y) {
                const double dx = x - n / 2.0, dy = y - n / 2.0, dz = z - n / 2.0;
                if (dx * dx + dy * dy + dz * dz < n * n / 4.0)
                    s.Points.set(x, z, y, static_cast<std::uint8_t>((x * 7 + y * 3 + z) % 40));
            }
    s.Size = {n, n, n, 173.2f, 30000.f};
    for (int i = 0; i < 40; ++i)
        s.Palette.push_back({static_cast<float>(i * 6), 128.f, static_cast<float>(255 - i * 6), 255.f});
    for (int i = 0; i < 200; ++i)
        s.lastLayerStatus[i * 3] = true;
    s.FinishedLayerID = 37;
    return s;
}

const std::string& bigText() {
    static const std::string text = bigModel().toJson();
    return text;
}

Shape parseOrDie(const std::string& text) {
    std::string error;
    std::optional<Shape> s = Shape::fromJson(text, "bench", error);
    if (!s) {
        std::fprintf(stderr, "the bench model does not load: %s\n", error.c_str());
        std::abort();
    }
    return std::move(*s);
}

void BM_ShapeFromJson(benchmark::State& state) {
    const std::string& text = bigText();
    for (auto _ : state) {
        Shape s = parseOrDie(text);
        benchmark::DoNotOptimize(s.Points.cells().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["json_MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_NlohmannDomParse(benchmark::State& state) {
    const std::string& text = bigText();
    for (auto _ : state) {
        nlohmann::json j = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(j.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_LoadVsDomParse(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string& text = bigText();
    double ours = 0, dom = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Shape s = parseOrDie(text);
        benchmark::DoNotOptimize(s.Points.cells().data());
        const auto t1 = Clock::now();
        nlohmann::json j = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(j.size());
        const auto t2 = Clock::now();
        const double a = std::chrono::duration<double>(t1 - t0).count();
        ours += a;
        dom += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(a);
    }
    state.counters["dom_over_ours"] = dom / ours;
}

void BM_ShapeToJson(benchmark::State& state) {
    const Shape s = parseOrDie(bigText());
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = s.toJson();
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_Unscramble(benchmark::State& state) {
    const int key = vb::Settings::current().scrambleKey();
    const std::string shipped = vb::scrambleText(bigText(), key);
    for (auto _ : state) {
        std::string error;
        std::optional<std::string> plain = vb::scrambleTextChecked(shipped, key, error);
        benchmark::DoNotOptimize(plain->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * shipped.size()));
}

} // namespace

BENCHMARK(BM_ShapeFromJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDomParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadVsDomParse)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeToJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unscramble)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
