// bench_movie: how long a turntable movie of a 32 x 32 x 32 model takes to
// export, end to end as the game makes it (a few frames drawn each game
// frame on the main thread, encoded on the movie's worker while the next
// are drawn), and the two halves alone: drawing and reading back the 60
// frames, and encoding them into the animated WebP file.
//
//   cmake --preset release && cmake --build --preset release --target bench_movie
//   xvfb-run -a build/release/bench_movie
//
// Goal (llvmpipe): the export of a 60-frame movie of a 32³ model at most 5 s
// (median of 3 runs).

#include "engine/render/AnimatedWebp.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/testing/TempDir.hpp"
#include "game/coloring/TurntableMovie.hpp"
#include "game/model/Shape.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

using namespace vb;
using Wall = std::chrono::steady_clock;

namespace {

constexpr int kSide = 32;
constexpr int kRuns = 3;

// A 32³ box holding a ball of voxels in twelve colours, in bands, with a
// random tenth of its cells left out so that inner faces show as well.
Shape model() {
    Shape s;
    s.ShapeID = "bench";
    s.Name = "bench ball";
    s.Points = VoxelGrid(kSide, kSide, kSide);
    s.Size = {kSide, kSide, kSide, 0, 0};
    for (int i = 0; i < 12; ++i)
        s.Palette.push_back(
            {static_cast<float>(60 + 15 * i), static_cast<float>(200 - 10 * i), 140.f, 255.f});
    std::mt19937 random(7);
    const float r = kSide * 0.5f;
    for (int x = 0; x < kSide; ++x)
        for (int y = 0; y < kSide; ++y)
            for (int z = 0; z < kSide; ++z) {
                const float dx = x + 0.5f - r, dy = y + 0.5f - r, dz = z + 0.5f - r;
                if (dx * dx + dy * dy + dz * dz > r * r * 1.3f) continue;
                if (random() % 10 == 0) continue;
                s.Points.set(x, z, y, static_cast<std::uint8_t>((x + 2 * y + z) / 6 % 12));
            }
    s.setFinished(true);
    return s;
}

double secondsOf(Wall::duration d) {
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main() {
    Engine engine = Engine::forTests();
    std::string error;
    if (!engine.openWindow({.width = 64, .height = 64, .title = "bench movie", .hidden = true}, error)) {
        std::fprintf(stderr, "bench_movie: no GL window (%s); run it under xvfb-run\n", error.c_str());
        return 1;
    }
    Renderer& renderer = *engine.renderer();
    const Shape shape = model();
    std::printf("model: %d x %d x %d, %d voxels; movie %d x %d, %d frames\n", kSide, kSide, kSide,
                shape.Points.countFilled(), TurntableMovie::kSide, TurntableMovie::kSide,
                TurntableMovie::kFrames);

    std::vector<double> total, mainThread, render, encode;
    std::vector<double> rise, turn; // ms a frame: rising (a new mesh each), turning
    std::uintmax_t bytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        const vb::testing::TempDir dir{"vb-bench-movie"};
        // The whole export as the game runs it: a step a game frame.
        {
            TurntableMovie movie(TurntableMovie::of(shape), TurntableMovie::Options{.folder = dir.path()});
            Wall::duration inSteps{};
            const Wall::time_point start = Wall::now();
            while (movie.state() == TurntableMovie::State::Running) {
                const Wall::time_point s = Wall::now();
                movie.step(renderer);
                inSteps += Wall::now() - s;
                if (movie.framesRendered() == movie.frameCount())
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            total.push_back(secondsOf(Wall::now() - start));
            mainThread.push_back(secondsOf(inSteps));
            if (movie.state() != TurntableMovie::State::Done) {
                std::fprintf(stderr, "bench_movie: %s\n", movie.error().c_str());
                return 1;
            }
            bytes = std::filesystem::file_size(movie.file());
        }
        // The halves alone: every frame drawn and read back, then encoded.
        TurntableMovie frames(TurntableMovie::of(shape), TurntableMovie::Options{.folder = dir.path()});
        std::vector<std::vector<std::uint8_t>> pictures;
        Wall::time_point s = Wall::now();
        for (int i = 0; i < frames.frameCount(); ++i) {
            const Wall::time_point f = Wall::now();
            pictures.push_back(frames.renderFrame(renderer, i));
            (frames.layersShown(i) < shape.Size.y || frames.turnDegrees(i) == 0.f ? rise : turn)
                .push_back(secondsOf(Wall::now() - f) * 1000.0);
        }
        render.push_back(secondsOf(Wall::now() - s));
        s = Wall::now();
        AnimatedWebp::Writer writer(TurntableMovie::kSide, TurntableMovie::kSide, AnimatedWebp::Options{});
        for (int i = 0; i < frames.frameCount(); ++i)
            if (!writer.add(pictures[static_cast<std::size_t>(i)], frames.frameMs(i), error)) {
                std::fprintf(stderr, "bench_movie: %s\n", error.c_str());
                return 1;
            }
        if (!writer.finish(dir.path() / "alone.webp", error)) {
            std::fprintf(stderr, "bench_movie: %s\n", error.c_str());
            return 1;
        }
        encode.push_back(secondsOf(Wall::now() - s));
    }
    const double t = median(total);
    std::printf("export, median of %d: %.2f s (main thread %.2f s in steps), file %.0f KB\n", kRuns, t,
                median(mainThread), bytes / 1024.0);
    std::printf("split, median of %d: render + read back %.2f s, encode + write %.2f s\n", kRuns,
                median(render), median(encode));
    std::printf("a frame, median: %.1f ms rising (its mesh built), %.1f ms turning\n", median(rise),
                median(turn));
    std::printf("goal: at most 5 s: %s\n", t <= 5.0 ? "met" : "MISSED");
    return t <= 5.0 ? 0 : 1;
}
