// ScalePlay: the generated models and the measurements of the set-up, a
// cell and a bomb (see ScalePlay.hpp).

#include "bench/ScalePlay.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/Clock.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Random.hpp"
#include "engine/core/Scene.hpp"
#include "game/coloring/ColoringTestWorld.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include <time.h>

namespace vb::bench {

namespace {

constexpr int kNumbers = 20;

using SteadyClock = std::chrono::steady_clock;
// The CPU time this thread has run, in microseconds: a tap's own work,
// without the time the system gave other programs meanwhile (on a loaded
// machine a tap that is preempted takes a whole time slice of wall time).
double threadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double msSince(SteadyClock::time_point t0) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
}

Shape emptyModel(int sx, int sy, int sz) {
    Shape s;
    s.Name = "generated";
    s.Points = VoxelGrid(sx, sz, sy);
    s.Size = {sx, sy, sz, 0, 0};
    for (int i = 0; i < kNumbers; ++i)
        s.Palette.push_back({static_cast<float>(60 + 9 * i), static_cast<float>(200 - 7 * i), static_cast<float>(90 + 5 * (i % 7)), 255.f});
    s.cameraData->distance = 120;
    return s;
}

std::uint8_t numberAt(int x, int y, int z) {
    return static_cast<std::uint8_t>((x + 2 * y + 3 * z) % kNumbers);
}

// The hollow box whose voxel count is nearest n, with the thinnest walls
// that reach it within 3 % inside 256 a side.
void hollowSize(int n, int& side, int& wall) {
    side = 3;
    wall = 1;
    for (int t = 1; t <= 20; ++t) {
        int best = -1;
        double bestErr = 1e30;
        for (int s = 2 * t + 1; s <= Shape::kMaxSide; ++s) {
            const double inner = std::pow(static_cast<double>(s - 2 * t), 3.0);
            const double err = std::abs(std::pow(static_cast<double>(s), 3.0) - inner - n);
            if (err < bestErr) {
                bestErr = err;
                best = s;
            }
        }
        side = best;
        wall = t;
        if (bestErr <= 0.03 * n) return;
    }
}

// The world's logs stay quiet while a measurement runs.
struct Quiet {
    Quiet() { Log::setEcho(false); }
    ~Quiet() {
        Log::drain();
        Log::setEcho(true);
    }
};

// A colouring world with `model` resumed at `finishedLayer`, entered;
// `realTime`: on the system clock, as the game runs (simulated time else).
struct World {
    explicit World(const Shape& model, int finishedLayer, bool realTime = false)
        : w(true, Engine::TestOptions{.frames = {.simulated = !realTime}}) {
        Shape m = model;
        m.FinishedLayerID = finishedLayer;
        m.lastLayerStatus.clear();
        w.putStory(0, std::move(m));
    }
    // Entered and set up, however many frames that takes.
    void enter() {
        w.game().GoToLevel(0, "normal");
        for (int i = 0; i < 1'000'000 && w.game().building(); ++i) w.rt->runFrame();
    }
    Quiet quiet;
    ColoringTestWorld w;
};

} // namespace

const char* kindName(ModelKind kind) {
    switch (kind) {
    case ModelKind::Solid: return "solid";
    case ModelKind::Hollow: return "hollow";
    case ModelKind::HalfRandom: return "half-random";
    }
    return "?";
}

Shape makeModel(ModelKind kind, int voxels, std::uint64_t seed) {
    switch (kind) {
    case ModelKind::Solid: {
        const int a = std::max(1, static_cast<int>(std::lround(std::cbrt(static_cast<double>(voxels)))));
        const int h = std::clamp(static_cast<int>(std::lround(static_cast<double>(voxels) / (a * a))), 1, Shape::kMaxSide);
        Shape s = emptyModel(a, h, a);
        for (int x = 0; x < a; ++x)
            for (int z = 0; z < a; ++z)
                for (int y = 0; y < h; ++y) s.Points.set(x, z, y, numberAt(x, y, z));
        return s;
    }
    case ModelKind::Hollow: {
        int side = 0, wall = 0;
        hollowSize(voxels, side, wall);
        Shape s = emptyModel(side, side, side);
        auto inWall = [&](int v) { return v < wall || v >= side - wall; };
        for (int x = 0; x < side; ++x)
            for (int z = 0; z < side; ++z)
                for (int y = 0; y < side; ++y)
                    if (inWall(x) || inWall(y) || inWall(z)) s.Points.set(x, z, y, numberAt(x, y, z));
        return s;
    }
    case ModelKind::HalfRandom: {
        const int a = std::clamp(static_cast<int>(std::lround(std::cbrt(2.0 * voxels))), 1, Shape::kMaxSide);
        Shape s = emptyModel(a, a, a);
        Random::seed(seed);
        for (int x = 0; x < a; ++x)
            for (int z = 0; z < a; ++z)
                for (int y = 0; y < a; ++y)
                    if (Random::intExclusive(0, 2) == 0) s.Points.set(x, z, y, numberAt(x, y, z));
        return s;
    }
    }
    return emptyModel(1, 1, 1);
}

int voxelCount(const Shape& model) {
    return model.Points.countFilled();
}

SetupFigures measureSetup(const Shape& model, int finishedLayer) {
    SetupFigures f;
    {
        // The baseline: the same cells made and shown in one go.
        Quiet quiet;
        Shape m = model;
        m.FinishedLayerID = finishedLayer;
        m.lastLayerStatus.clear();
        Scene scene;
        ColoringSession s;
        s.cells().bind(scene.createObject("shapes")->addComponent<VoxelBatch>());
        auto t0 = SteadyClock::now();
        s.begin(m, false);
        f.beginMs = msSince(t0);
        while (s.buildSome()) {
        }
        f.buildMs = msSince(t0) - f.beginMs;
        s.play();
        f.cellsMs = msSince(t0);
        s.clear();
    }
    // On the system clock, each frame waiting out its 1/48 s as the window
    // loop does: the set-up sees the frame times a player's game has.
    World world(model, finishedLayer, /*realTime=*/true);
    ColoringTestWorld& w = world.w;
    Clock& clock = w.rt->clock;
    // The model is entered in a frame: the call and that frame are one.
    auto t0 = SteadyClock::now();
    const auto entered = t0;
    w.game().GoToLevel(0, "normal");
    double carried = msSince(t0);
    for (int i = 0; i < 1'000'000 && w.game().building(); ++i) {
        t0 = SteadyClock::now();
        w.rt->runFrame();
        const double work = msSince(t0) + carried;
        carried = 0;
        if (i == 0) f.firstFrameMs = work;
        ++f.frames;
        f.cpuMs += work;
        f.maxFrameMs = std::max(f.maxFrameMs, work);
        if (const double wait = clock.remainingFrameBudget(); wait > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    f.gameSeconds = msSince(entered) / 1000.0;
    f.playable = w.game().modelOpen();
    return f;
}

CellFigures measureCells(const Shape& model, int finishedLayer, int taps) {
    CellFigures f;
    World world(model, finishedLayer);
    world.enter();
    ColoringTestWorld& w = world.w;
    PixelBuilderManager& game = w.game();
    std::vector<ShapeDescription> tiles;
    for (const ShapeDescription& c : game.session().currfilledLayers().back())
        if (!c.isFilled()) tiles.push_back(c);
    if (tiles.size() < 3) return f;
    // Never the last tile: a raised layer is the set-up's kind of cost.
    const std::size_t each = std::min<std::size_t>(static_cast<std::size_t>(taps), (tiles.size() - 1) / 3);
    Random::seed(3);
    for (std::size_t i = tiles.size(); i > 1; --i)
        std::swap(tiles[i - 1], tiles[static_cast<std::size_t>(Random::intExclusive(0, static_cast<int>(i)))]);

    std::vector<double> us;
    us.reserve(each);
    double cpuSum = 0;
    for (std::size_t i = 0; i < each; ++i) {
        const double c0 = threadCpuUs();
        const auto t0 = SteadyClock::now();
        game.colorOneCube(tiles[i]);
        us.push_back(msSince(t0) * 1000.0);
        cpuSum += threadCpuUs() - c0;
        // A finger colours a few cells a frame at most.
        if (i % 8 == 7) w.rt->runFrame();
    }
    double sum = 0;
    for (double u : us) sum += u;
    f.cells = static_cast<int>(us.size());
    f.meanUs = us.empty() ? 0 : sum / static_cast<double>(us.size());
    f.cpuMeanUs = us.empty() ? 0 : cpuSum / static_cast<double>(us.size());
    f.maxUs = us.empty() ? 0 : *std::max_element(us.begin(), us.end());
    if (!us.empty()) {
        const std::size_t k = std::min(us.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(us.size())));
        std::nth_element(us.begin(), us.begin() + static_cast<std::ptrdiff_t>(k), us.end());
        f.p99Us = us[k];
    }

    const Automation::Call* colorCell = Automation::findCall("PixelBuilderManager.colorCell");
    if (!colorCell) return f;
    double driverSum = 0;
    std::size_t driverCells = 0;
    for (std::size_t i = each; i < 2 * each; ++i) {
        const glm::ivec3 p = tiles[i].grid();
        const nlohmann::json args = {p.x, p.y, p.z};
        const auto t0 = SteadyClock::now();
        (*colorCell)(args);
        driverSum += msSince(t0) * 1000.0;
        ++driverCells;
        if (i % 8 == 7) w.rt->runFrame();
    }
    f.driverMeanUs = driverCells ? driverSum / static_cast<double>(driverCells) : 0;

    // The rules alone, without what the screen does after a tile.
    double rulesSum = 0;
    std::size_t rulesCells = 0;
    for (std::size_t i = 2 * each; i < 3 * each && i + 1 < tiles.size(); ++i) {
        const auto t0 = SteadyClock::now();
        game.session().colorOneCube(tiles[i]);
        rulesSum += msSince(t0) * 1000.0;
        ++rulesCells;
        if (i % 8 == 7) w.rt->runFrame();
    }
    f.rulesMeanUs = rulesCells ? rulesSum / static_cast<double>(rulesCells) : 0;
    return f;
}

BombFigures measureBomb(const Shape& model, int finishedLayer) {
    BombFigures f;
    World world(model, finishedLayer);
    world.enter();
    ColoringTestWorld& w = world.w;
    PixelBuilderManager& game = w.game();
    ShapeDescription target;
    for (const ShapeDescription& c : game.session().currfilledLayers().back())
        if (!c.isFilled()) {
            target = c;
            break;
        }
    if (!target) return f;
    // Armed as the player arms it (the first bomb is free), then a frame.
    game.OnBombPropClicked();
    w.rt->runFrame();
    {
        // Of the bomb's time, putting out the tiles the armed bomb lit
        // (every tile of the layer, the ones it colours among them).
        const auto t0 = SteadyClock::now();
        game.session().lightAllTiles(false);
        f.unlightMs = msSince(t0);
        game.session().lightAllTiles(true);
    }
    const int before = game.session().colouredCount();
    const auto t0 = SteadyClock::now();
    // What a tap on a tile does with the bomb armed.
    game.session().propClicked_Bomb(false);
    game.bombPropUse(target);
    f.ms = msSince(t0);
    f.tiles = game.session().colouredCount() - before;
    return f;
}

} // namespace vb::bench
