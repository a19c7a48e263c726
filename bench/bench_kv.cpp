// bench_kv: write latency of vb::KeyValueStore on the main thread.
//
//   cmake --preset release && cmake --build --preset release --target bench_kv
//   build/release/bench_kv            (VB_BENCH_DIR=/some/dir to measure another disk)
//
// Each write is timed on its own (std::chrono::steady_clock); the counters are
// the median, 99th and 99.9th percentile and the maximum, in microseconds.
// The target is p99 < 2 ms per write. Arg "full" 0 = synchronous NORMAL (the
// game default), 1 = synchronous FULL. The background checkpoint thread runs
// as it does in the game, so its effect on the main thread is included.

#include "engine/platform/KeyValueStore.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace fs = std::filesystem;
using vb::KeyValueStore;

namespace {

class BenchDir {
public:
    BenchDir() {
        static int counter = 0;
        const char* base = std::getenv("VB_BENCH_DIR");
        path_ = (base && *base ? fs::path(base) : fs::temp_directory_path()) /
                fmt::format("vb_bench_kv_{}_{}", ::getpid(), ++counter);
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~BenchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path file() const { return path_ / "bench.db"; }

private:
    fs::path path_;
};

KeyValueStore::Options optionsFor(const benchmark::State& state) {
    KeyValueStore::Options options;
    options.synchronous =
        state.range(0) ? KeyValueStore::Synchronous::Full : KeyValueStore::Synchronous::Normal;
    return options;
}

std::vector<std::string> makeKeys(int count) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(fmt::format("settings/player/{}", i));
    return keys;
}

void report(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) {
        auto index = static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1) + 0.5);
        return micros[std::min(index, micros.size() - 1)];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["p999_us"] = at(0.999);
    state.counters["max_us"] = micros.back();
    state.SetLabel(state.range(0) ? "synchronous=FULL" : "synchronous=NORMAL");
}

// Runs write(kv, i) once per iteration and records its latency. A write that
// returns a duration timed itself (to leave out work it does around the set).
template <class Write> void timedWrites(benchmark::State& state, KeyValueStore& kv, Write write) {
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(state.max_iterations));
    std::size_t i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if constexpr (std::is_void_v<decltype(write(kv, i))>) {
            write(kv, i);
            const auto end = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        } else {
            micros.push_back(std::chrono::duration<double, std::micro>(write(kv, i)).count());
        }
        ++i;
    }
    report(state, micros);
    // Background checkpoints that ran while the writes were timed.
    state.counters["checkpoints"] = static_cast<double>(kv.checkpointCount());
}

// Small integers over 1000 keys (a game mostly overwrites the keys it has).
// Each write changes the key's value: SQLite skips the page write (and the
// commit's fsync) when a row is rewritten with identical bytes.
void BM_KvSetInt(benchmark::State& state) {
    BenchDir dir;
    auto kv = KeyValueStore::open(dir.file(), optionsFor(state));
    const auto keys = makeKeys(1000);
    timedWrites(state, *kv, [&](KeyValueStore& store, std::size_t i) {
        store.setInt(keys[i % keys.size()], static_cast<int>(i / keys.size()) % 1000);
    });
}

// 4 KB strings over 1000 keys, each write a different value.
void BM_KvSetString4K(benchmark::State& state) {
    BenchDir dir;
    auto kv = KeyValueStore::open(dir.file(), optionsFor(state));
    const auto keys = makeKeys(1000);
    std::string value(4096, 'v');
    timedWrites(state, *kv, [&](KeyValueStore& store, std::size_t i) {
        value[i % value.size()] = static_cast<char>('a' + i % 26);
        store.setString(keys[i % keys.size()], value);
    });
}

// 4 KB strings with a pause after each write, closer to a game (which writes
// preferences now and then, not in a tight loop): the checkpoint thread gets
// to catch up between writes and the WAL cycles as designed. The reported
// time includes the pauses; the latency counters do not.
void BM_KvSetString4KPaced(benchmark::State& state) {
    BenchDir dir;
    auto kv = KeyValueStore::open(dir.file(), optionsFor(state));
    const auto keys = makeKeys(1000);
    std::string value(4096, 'v');
    timedWrites(state, *kv, [&](KeyValueStore& store, std::size_t i) {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        value[i % value.size()] = static_cast<char>('a' + i % 26);
        const auto start = std::chrono::steady_clock::now();
        store.setString(keys[i % keys.size()], value);
        return std::chrono::steady_clock::now() - start;
    });
}

// Reads, for reference (what a game reading preferences every frame pays).
void BM_KvGetInt(benchmark::State& state) {
    BenchDir dir;
    auto kv = KeyValueStore::open(dir.file(), optionsFor(state));
    const auto keys = makeKeys(1000);
    for (std::size_t i = 0; i < keys.size(); ++i)
        kv->setInt(keys[i], static_cast<int>(i));
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(state.max_iterations));
    std::size_t i = 0;
    long long sum = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sum += kv->getInt(keys[i % keys.size()]);
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        ++i;
    }
    benchmark::DoNotOptimize(sum);
    report(state, micros);
}

// Fixed iteration counts so that p99/p99.9 rest on enough samples (FULL is
// slow: one fsync per write).
BENCHMARK(BM_KvSetInt)->ArgName("full")->Arg(0)->Iterations(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KvSetInt)->ArgName("full")->Arg(1)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KvSetString4K)->ArgName("full")->Arg(0)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KvSetString4K)->ArgName("full")->Arg(1)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KvSetString4KPaced)->ArgName("full")->Arg(0)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KvSetString4KPaced)->ArgName("full")->Arg(1)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KvGetInt)->ArgName("full")->Arg(0)->Iterations(100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
