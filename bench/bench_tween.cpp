// bench_tween: the cost of one frame of an endless looping tween, by the
// number of passes the frame's step spans (a fast clock, a long stall).
//
//   cmake --preset release && cmake --build --preset release --target bench_tween
//   build/release/bench_tween --benchmark_repetitions=5
//
// Goal: a frame costs the same, within a small factor, whether its step spans
// one pass or a hundred million: a step replays at most TweenNode::kMaxReplayedPasses
// passes, so the time scale cannot make a frame slow.

#include "engine/tween/Sequence.hpp"
#include "engine/tween/TweenManager.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace vb;

constexpr float kPass = 0.5f; // seconds

// A looping move, or a looping sequence of a move and a callback.
void makeLoop(TweenManager& tweens, float& x, int& calls, bool sequence) {
    Tween t = tweens.to(
                        &x, [&x] { return x; }, [&x](float v) { x = v; }, 1.f, kPass)
                  .ease(Ease::Linear);
    if (!sequence) {
        t.loops(-1, LoopType::Yoyo);
        return;
    }
    tweens.sequence().append(t).insertCallback(0.1f, [&calls] { ++calls; }).loops(-1, LoopType::Yoyo);
}

// One frame whose step spans range(0) passes.
void BM_FrameOverPasses(benchmark::State& state, bool sequence) {
    const float step = static_cast<float>(state.range(0)) * kPass + 0.1f;
    TweenManager tweens;
    float x = 0.f;
    int calls = 0;
    makeLoop(tweens, x, calls, sequence);
    tweens.update(0.f, 0.f);
    for (auto _ : state) {
        tweens.update(step, step);
        benchmark::DoNotOptimize(x);
    }
    state.counters["passes per frame"] = static_cast<double>(state.range(0));
}

void BM_LoopingTween(benchmark::State& state) { BM_FrameOverPasses(state, false); }
void BM_LoopingSequence(benchmark::State& state) { BM_FrameOverPasses(state, true); }

BENCHMARK(BM_LoopingTween)->Arg(1)->Arg(16)->Arg(1000)->Arg(1'000'000)->Arg(100'000'000);
BENCHMARK(BM_LoopingSequence)->Arg(1)->Arg(16)->Arg(1000)->Arg(1'000'000)->Arg(100'000'000);

} // namespace

BENCHMARK_MAIN();
