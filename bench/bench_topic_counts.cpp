// bench_topic_counts: what the topic page's counts cost on the shipped topics,
// read from the counts table (and the saves' summaries) against loading every
// model of the topics as the page did before the table.
//
//   cmake --preset release && cmake --build --preset release --target bench_topic_counts
//   build/release/bench_topic_counts --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// One iteration asks what the topic list and each topic's grid show: the
// model count, and per model its voxels, its coloured voxels and whether it
// is finished, from empty caches. BM_Counts/1 reads the repository's assets as
// they ship; BM_Counts/0 the same assets without pixel_model_counts.json, so
// every topic is loaded (unscrambled and parsed) to be counted. Both run in one
// process on one machine load; their ratio is the saving.

#include "engine/runtime/Engine.hpp"
#include "engine/testing/TempDir.hpp"
#include "game/model/PixelBuilderModel.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using vb::PixelBuilderModel;

// The shipped assets the page reads, with or without the counts table.
const fs::path& assetsCopy(bool withTable) {
    static vb::testing::TempDir with("vb-bench-counts-with"), without("vb-bench-counts-without");
    static const bool made = [] {
        const fs::path repo = fs::path(VB_SOURCE_DIR) / "assets";
        for (const fs::path& to : {with.path(), without.path()}) {
            fs::copy(repo / "topic models", to / "topic models", fs::copy_options::recursive);
            fs::copy_file(repo / "pixel_camera_data.json", to / "pixel_camera_data.json");
        }
        fs::copy_file(repo / "pixel_model_counts.json", with.path() / "pixel_model_counts.json");
        return true;
    }();
    (void)made;
    return withTable ? with.path() : without.path();
}

void BM_Counts(benchmark::State& state) {
    const bool withTable = state.range(0) == 1;
    vb::Engine e = vb::Engine::forTests({.assets = assetsCopy(withTable)});
    long long sum = 0;
    for (auto _ : state) {
        PixelBuilderModel::resetForTests();
        for (const char* topic : {"Home", "Garden"}) {
            const int n = PixelBuilderModel::getModelsCntByTopicId(topic);
            for (int i = 0; i < n; ++i) {
                sum += PixelBuilderModel::getCubesCount_topic(topic, i);
                sum += PixelBuilderModel::getFinishedCubesCount_topic(topic, i);
                sum += PixelBuilderModel::IsFinished(topic, i) ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["topics_loaded"] = static_cast<double>(PixelBuilderModel::AllShapes_topic.size());
    PixelBuilderModel::resetForTests();
}
BENCHMARK(BM_Counts)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
