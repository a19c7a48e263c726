// bench_scale: the scaling table. For generated solid, hollow and
// half-random models of 1k, 10k, 100k, 300k and 1M voxels it prints, per
// model, what the player's costs become as the model grows:
//
//   set-up   CPU time of the colouring set-up (record to cells, resumed half
//            way up with half of that layer coloured), all build steps run
//            back to back; how those steps are spread over frames is the
//            controller's pacing, not this figure
//   frame    median frame at 1280 x 720 of the model fully coloured, in the
//            view the colouring scene enters it at, in the record's own
//            colours (bench/VoxelFrames.hpp, as bench_frames measures it);
//            "-" without a display (run under xvfb-run)
//   cell     mean time of one coloured tile of the layer being coloured
//   save     main-thread time of leaving the model (ColoringSession::save:
//            the record takes the progress and is handed to the store), and
//            the time until the store has it committed ("done")
//   RSS      the process's resident memory with the model open, and its peak
//
//   make bench-scale          (builds the release preset and runs this)
//   build/release/bench_scale [--sizes 1000,1000000] [--kinds hollow] [--runs 3]
//
// Each model is measured in a child process of its own, so the memory figures
// are that model's alone; time figures are medians of --runs runs (3), each
// on a fresh engine. Targets: leaving a hollow 1M model blocks the main
// thread at most 5 ms; RSS for hollow 1M at most 1.5 times that of solid 1M.
//
// The program uses nothing but the colouring session, the record and the
// store, as the game does, so the same file builds against older trees for a
// before/after figure.

#include "bench/VoxelFrames.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Random.hpp"
#include "engine/core/Scene.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/render/VoxelBatch.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/render/Window.hpp"
#include "game/coloring/ColoringSession.hpp"
#include "game/model/Shape.hpp"

#include <fmt/format.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace vb;

namespace {

using SteadyClock = std::chrono::steady_clock;
double ms(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// --- Models ---

enum class Kind { Solid, Hollow, HalfRandom };
const char* name(Kind k) {
    switch (k) {
    case Kind::Solid: return "solid";
    case Kind::Hollow: return "hollow";
    case Kind::HalfRandom: return "half-random";
    }
    return "?";
}

std::uint8_t colourAt(int x, int y, int z) { return static_cast<std::uint8_t>((x + 3 * y + 7 * z) % 20); }

// About `voxels` voxels: a cube; a cube's shell three voxels thick; or a box
// of twice the voxels with each position filled at even odds.
Shape generate(Kind kind, int voxels) {
    int side = 1;
    switch (kind) {
    case Kind::Solid:
        side = static_cast<int>(std::lround(std::cbrt(double(voxels))));
        break;
    case Kind::Hollow:
        // s^3 - (s - 6)^3 voxels, at least a solid 7^3 below that.
        while (side < Shape::kMaxSide && (side <= 6 ? side * side * side : side * side * side - (side - 6) * (side - 6) * (side - 6)) < voxels)
            ++side;
        break;
    case Kind::HalfRandom:
        side = static_cast<int>(std::lround(std::cbrt(2.0 * voxels)));
        break;
    }
    side = std::clamp(side, 1, Shape::kMaxSide);
    Shape s;
    s.ShapeID = "9001";
    s.Name = fmt::format("{} {}", name(kind), voxels);
    s.Points = VoxelGrid(side, side, side);
    Random::seed(7);
    for (int x = 0; x < side; ++x)
        for (int z = 0; z < side; ++z)
            for (int y = 0; y < side; ++y) {
                bool in = true;
                if (kind == Kind::Hollow)
                    in = std::min({x, y, z, side - 1 - x, side - 1 - y, side - 1 - z}) < 3;
                else if (kind == Kind::HalfRandom)
                    in = Random::intExclusive(0, 2) == 0;
                if (in) s.Points.set(x, z, y, colourAt(x, y, z));
            }
    s.Size = {side, side, side, 0.f, 0.f};
    for (int i = 0; i < 20; ++i)
        s.Palette.push_back({float(i * 12), float(255 - i * 12), 128.f, 255.f});
    return s;
}

// --- Memory ---

// VmRSS and VmHWM of this process, in MB.
std::pair<double, double> rss() {
    std::ifstream in("/proc/self/status");
    std::string line;
    double now = 0, peak = 0;
    while (std::getline(in, line)) {
        long kb = 0;
        if (std::sscanf(line.c_str(), "VmRSS: %ld kB", &kb) == 1) now = double(kb) / 1024.0;
        if (std::sscanf(line.c_str(), "VmHWM: %ld kB", &kb) == 1) peak = double(kb) / 1024.0;
    }
    return {now, peak};
}

// --- One model ---

struct Figures {
    double setupMs = 0, cellUs = 0, saveMs = 0, saveDoneMs = 0, rssMb = 0, peakMb = 0;
    double frameMs = -1; // none: no window
    int voxels = 0, side = 0;
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The first layer from the middle up that has voxels, and the cells to
// colour in it for the cell figure.
Figures measure(Kind kind, int voxels, int runs) {
    std::vector<double> setup, cell, save, saveDone;
    Figures f;
    Shape shipped = generate(kind, voxels);
    f.voxels = shipped.Points.countFilled();
    f.side = shipped.Size.x;
    for (int run = 0; run < runs; ++run) {
        Engine e = Engine::forTests();
        Shape record = shipped;
        // Resumed half way up, with every other cell of that layer coloured.
        {
            Shape probe = shipped;
            ColoringSession s;
            s.begin(probe, false);
            int layer = probe.Size.y / 2;
            while (layer < probe.Size.y && s.allLayers()[std::size_t(layer)].empty()) ++layer;
            record.FinishedLayerID = std::min(layer, probe.Size.y - 1);
            const std::size_t cells = s.allLayers()[std::size_t(record.FinishedLayerID)].size();
            for (std::size_t i = 0; i < cells; i += 2) record.lastLayerStatus[int(i)] = true;
            s.clear();
        }

        Scene scene;
        ColoringSession s;
        s.cells().bind(scene.createObject("shapes")->addComponent<VoxelBatch>());
        const auto t0 = SteadyClock::now();
        s.begin(record, false);
        while (s.buildSome()) {
        }
        s.play();
        setup.push_back(ms(SteadyClock::now() - t0));

        // Cells: up to 2000 tiles of the layer being coloured, leaving at
        // least one so the layer is not raised.
        std::vector<ShapeDescription> tiles;
        for (const ShapeDescription& c : s.currfilledLayers().back())
            if (!c.isFilled()) tiles.push_back(c);
        const std::size_t n = std::min<std::size_t>(2000, tiles.size() > 1 ? tiles.size() - 1 : 0);
        if (n > 0) {
            const auto c0 = SteadyClock::now();
            for (std::size_t i = 0; i < n; ++i) s.colorOneCube(tiles[i]);
            cell.push_back(ms(SteadyClock::now() - c0) * 1000.0 / double(n));
        }
        if (run == 0) std::tie(f.rssMb, f.peakMb) = rss();

        // Leaving: what the back button's save costs the frame, then the
        // writer's share.
        const auto s0 = SteadyClock::now();
        s.save();
        const auto s1 = SteadyClock::now();
        e.store().flush();
        const auto s2 = SteadyClock::now();
        save.push_back(ms(s1 - s0));
        saveDone.push_back(ms(s2 - s0));
        s.clear();
    }
    // The frame, in a window of its own engine (after the memory figures).
    {
        Engine e = Engine::forTests();
        std::string error;
        if (e.openWindow({.width = 1280, .height = 720, .title = "bench_scale"}, error)) {
            const bench::VoxelModel m = bench::VoxelModel::fromGrid(shipped.Points, shipped.Palette);
            f.frameMs =
                bench::measureFrames(*e.renderer(), e.window()->drawableSize(), m, bench::FrameOptions{}).medianMs;
        }
    }
    f.setupMs = median(setup);
    f.cellUs = median(cell);
    f.saveMs = median(save);
    f.saveDoneMs = median(saveDone);
    return f;
}

std::vector<int> parseList(const char* text) {
    std::vector<int> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) out.push_back(std::stoi(item));
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes = {1'000, 10'000, 100'000, 300'000, 1'000'000};
    std::vector<Kind> kinds = {Kind::Solid, Kind::Hollow, Kind::HalfRandom};
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--sizes" && i + 1 < argc) {
            sizes = parseList(argv[++i]);
        } else if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--kinds" && i + 1 < argc) {
            kinds.clear();
            std::stringstream in(argv[++i]);
            std::string k;
            while (std::getline(in, k, ','))
                for (Kind kind : {Kind::Solid, Kind::Hollow, Kind::HalfRandom})
                    if (k == name(kind)) kinds.push_back(kind);
        }
        // Anything else (make bench's --benchmark_* flags) is ignored.
    }
    Log::setEcho(false);

    std::printf("%-12s %9s %6s | %10s %9s %9s | %10s %10s | %8s %8s\n", "model", "voxels", "side",
                "set-up ms", "frame ms", "cell us", "save ms", "done ms", "RSS MB", "peak MB");
    std::printf("%s\n", std::string(112, '-').c_str());
    std::fflush(stdout);
    for (Kind kind : kinds)
        for (int size : sizes) {
            // A child per model: its memory figures are its own.
            int pipeFd[2];
            if (pipe(pipeFd) != 0) return 1;
            const pid_t child = fork();
            if (child == 0) {
                close(pipeFd[0]);
                const Figures f = measure(kind, size, runs);
                const std::string line = fmt::format("{} {} {} {} {} {} {} {} {}", f.voxels, f.side, f.setupMs,
                                                     f.cellUs, f.saveMs, f.saveDoneMs, f.rssMb, f.peakMb, f.frameMs);
                if (write(pipeFd[1], line.data(), line.size()) < 0) _exit(1);
                _exit(0);
            }
            close(pipeFd[1]);
            std::string text;
            char buf[512];
            ssize_t got;
            while ((got = read(pipeFd[0], buf, sizeof buf)) > 0) text.append(buf, std::size_t(got));
            close(pipeFd[0]);
            int status = 0;
            waitpid(child, &status, 0);
            Figures f;
            if (std::sscanf(text.c_str(), "%d %d %lf %lf %lf %lf %lf %lf %lf", &f.voxels, &f.side, &f.setupMs,
                            &f.cellUs, &f.saveMs, &f.saveDoneMs, &f.rssMb, &f.peakMb, &f.frameMs) != 9) {
                std::printf("%-12s %9d: the measuring process failed (status %d)\n", name(kind), size, status);
                continue;
            }
            const std::string frame = f.frameMs < 0 ? "-" : fmt::format("{:.1f}", f.frameMs);
            std::printf("%-12s %9d %6d | %10.1f %9s %9.1f | %10.2f %10.1f | %8.1f %8.1f\n", name(kind), f.voxels,
                        f.side, f.setupMs, frame.c_str(), f.cellUs, f.saveMs, f.saveDoneMs, f.rssMb, f.peakMb);
            std::fflush(stdout);
        }
    return 0;
}
