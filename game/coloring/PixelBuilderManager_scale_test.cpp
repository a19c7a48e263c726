// Big models: the set-up's pacing, the counts per number against a count of
// the cells, cells found by position, and the driver's summary and pages.

#include "game/coloring/PixelBuilderManager.hpp"

#include "engine/core/Random.hpp"
#include "game/coloring/ColoringTestWorld.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace vb {
namespace {

using W = ColoringTestWorld;

// `layers` layers of sx x sz voxels, numbered in stripes of `colours`,
// resumed at layer `finished`.
Shape slab(int sx, int sz, int layers, int finished, int colours = 4) {
    std::vector<W::Voxel> voxels;
    for (int y = 0; y < layers; ++y)
        for (int x = 0; x < sx; ++x)
            for (int z = 0; z < sz; ++z) voxels.push_back({x, y, z, (x + 2 * z + y) % colours});
    Shape s = W::model(sx, layers, sz, voxels, colours);
    s.FinishedLayerID = finished;
    return s;
}

// The cells made in each frame of the set-up, from GoToLevel to its end;
// `revealed`: the cells made, and shown and shaded, counted together.
std::vector<std::size_t> cellsPerFrame(W& w, bool revealed = false) {
    std::vector<std::size_t> out;
    const ColoringSession& s = w.game().session();
    auto progress = [&] { return s.cellsBuilt() + (revealed ? s.cellsRevealed() : 0); };
    w.game().GoToLevel(0, "normal");
    // The set-up begins in the call itself, then goes on a frame at a time.
    std::size_t before = progress();
    if (before > 0) out.push_back(before);
    for (int i = 0; i < 2000 && w.game().building(); ++i) {
        w.rt->runFrame();
        const std::size_t now = progress();
        if (now != before) out.push_back(now - before);
        before = now;
    }
    return out;
}

// Today's build-up: per frame, a layer's voxels up to its next hundredth,
// layers with fewer carried along in the same frame.
std::vector<std::size_t> byHundreds(const std::vector<std::size_t>& layerSizes) {
    std::vector<std::size_t> out{0};
    for (std::size_t n : layerSizes)
        for (std::size_t p = 0; p < n; ++p) {
            if (p >= 1 && p % 100 == 0) out.push_back(0);
            ++out.back();
        }
    return out;
}

TEST(PixelBuilderManagerScale, ASmallModelBuildsUpAHundredVoxelsOfALayerAFrameAsBefore) {
    struct Case {
        const char* name;
        int sx, sz, layers, finished;
    };
    const Case cases[] = {
        {"one layer of 250", 25, 10, 1, 0},
        {"three layers of 150, resumed at the top", 15, 10, 3, 2},
        {"40 layers of 30 (no stop at all)", 6, 5, 40, 39},
        {"4,800 voxels in one layer: 47 stops", 80, 60, 1, 0},
        {"two layers of 2,368: 46 stops", 64, 37, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        W w;
        w.putStory(0, slab(c.sx, c.sz, c.layers, c.finished));
        const std::vector<std::size_t> sizes(static_cast<std::size_t>(c.finished + 1),
                                             static_cast<std::size_t>(c.sx * c.sz));
        EXPECT_EQ(cellsPerFrame(w), byHundreds(sizes));
        EXPECT_TRUE(w.game().modelOpen());
        EXPECT_TRUE(w.game().buildsByHundreds());
    }
}

TEST(PixelBuilderManagerScale, ABigModelSpreadsItsCellsOverTheBuildTimeInEvenShares) {
    struct Case {
        const char* name;
        int sx, sz, layers, finished;
    };
    const Case cases[] = {
        {"4,900 voxels in one layer: 48 stops", 70, 70, 1, 0},
        {"30 layers of 1,024 resumed at the top", 32, 32, 30, 29},
        {"a finished model of 40,000", 100, 100, 4, 4},
    };
    const double step = 1.0 / Clock::kDefaultFrameRate; // the test engine's frame
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        W w;
        w.putStory(0, slab(c.sx, c.sz, c.layers, c.finished));
        const std::vector<std::size_t> shares = cellsPerFrame(w, /*revealed=*/true);
        ASSERT_TRUE(w.game().modelOpen());
        EXPECT_FALSE(w.game().buildsByHundreds());
        std::size_t total = 0;
        for (std::size_t n : shares) total += n;
        const std::size_t built = static_cast<std::size_t>(c.sx * c.sz) * static_cast<std::size_t>(std::min(c.finished + 1, c.layers));
        EXPECT_EQ(total, 2 * built) << "every cell made, then shown and shaded";
        EXPECT_EQ(w.game().session().cellsRevealed(), built);
        // Shown, and the restored cubes already grown: a big model's cubes
        // play no growth, which would end for all of them in one frame.
        for (std::size_t i = 0; i < built; ++i) {
            const ShapeDescription cell = w.game().session().cells().cell(i);
            ASSERT_TRUE(cell.visible());
            if (cell.isFilled()) {
                ASSERT_LT(cell.cubeStartTime(), 0.f) << "cube " << i << " grows";
            }
        }
        // Within the build time: the frames of kBuildSeconds, and one more
        // for the frame the voxels are read in.
        EXPECT_LE(static_cast<double>(shares.size()), PixelBuilderManager::kBuildSeconds / step + 1.0);
        EXPECT_GE(shares.size(), 20u) << "spread, not made in a few frames";
        // Even shares: none is more than twice the mean.
        const double mean = static_cast<double>(total) / static_cast<double>(shares.size());
        for (std::size_t n : shares) EXPECT_LE(static_cast<double>(n), 2.0 * mean + 1.0);
    }
}

TEST(PixelBuilderManagerScale, TheShareOfAFrameIsWhatIsLeftOverTheFramesLeft) {
    struct Case {
        double elapsed, frameStep;
        std::size_t left, share;
    };
    const Case cases[] = {
        {0.0, 0.25, 3000, 1000},  // three frames left
        {0.5, 0.125, 1000, 500},  // 0.25 s left: two frames
        {0.0, 0.1, 5000, 715},    // seven frames, rounded up
        {0.74, 0.02, 9000, 9000}, // the last frame makes the rest
        {2.0, 0.02, 9000, 9000},  // late: all at once
        {0.0, 0.02, 50, 100},     // at least a hundred
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elapsed << " s in, " << c.frameStep << " s a frame, " << c.left << " left");
        EXPECT_EQ(PixelBuilderManager::buildShare(c.elapsed, c.frameStep, c.left), c.share);
    }
}

// What the counts must be, counted from the cells and the voxels not built.
struct BruteCounts {
    std::vector<int> left;
    int layerTiles = 0;
    std::map<int, int> layerTilesByNumber;
};

BruteCounts count(const ColoringSession& s) {
    BruteCounts b;
    b.left.assign(s.colorsLeft().size(), 0);
    for (std::size_t y = 0; y < s.allLayers().size(); ++y) {
        if (y < s.currfilledLayers().size()) {
            for (const ShapeDescription& c : s.currfilledLayers()[y])
                if (!c.isFilled()) ++b.left[static_cast<std::size_t>(c.number())];
        } else {
            for (const ColoringSession::LayerVoxel& v : s.allLayers()[y]) ++b.left[v.number];
        }
    }
    if (!s.currfilledLayers().empty())
        for (const ShapeDescription& c : s.currfilledLayers().back())
            if (!c.isFilled()) {
                ++b.layerTiles;
                ++b.layerTilesByNumber[c.number()];
            }
    return b;
}

TEST(PixelBuilderManagerScale, CountsPerNumberMatchACountOfTheCellsAfterRandomTapsAndBombs) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        W w;
        // A half-filled 7 x 5 x 6 box of five numbers, resumed at layer 1
        // with two cells of it coloured.
        Random::seed(seed);
        std::vector<W::Voxel> voxels;
        for (int x = 0; x < 7; ++x)
            for (int y = 0; y < 5; ++y)
                for (int z = 0; z < 6; ++z)
                    if (Random::intExclusive(0, 2) == 0 || y == 0) voxels.push_back({x, y, z, Random::intExclusive(0, 5)});
        Shape model = W::model(7, 5, 6, voxels, 5);
        model.FinishedLayerID = 1;
        model.lastLayerStatus = {{0, true}, {3, true}};
        w.putStory(0, model);
        w.enterStory(0);
        ColoringSession& s = w.game().session();

        // The list as the rules used to keep it: every voxel's number in
        // voxel order, the first occurrence taken off at each colouring.
        std::vector<int> reference;
        for (const std::uint8_t v : s.record()->Points.cells())
            if (v != VoxelGrid::kEmpty) reference.push_back(v);
        auto takeOff = [&](int n) { reference.erase(std::find(reference.begin(), reference.end(), n)); };
        for (std::size_t y = 0; y < s.currfilledLayers().size(); ++y)
            for (const ShapeDescription& c : s.currfilledLayers()[y])
                if (c.isFilled()) takeOff(c.number());

        Random::seed(seed + 100);
        for (int step = 0; step < 400 && !s.finished(); ++step) {
            const std::vector<ShapeDescription>& layer = s.currfilledLayers().back();
            std::vector<ShapeDescription> tiles;
            for (const ShapeDescription& c : layer)
                if (!c.isFilled()) tiles.push_back(c);
            ASSERT_FALSE(tiles.empty());
            const ShapeDescription pick = tiles[static_cast<std::size_t>(Random::intExclusive(0, static_cast<int>(tiles.size())))];
            if (step % 7 == 3) {
                // A bomb: every tile of the number in the layer.
                for (const ShapeDescription& c : tiles)
                    if (c.number() == pick.number()) takeOff(c.number());
                w.game().bombPropUse(pick);
            } else {
                takeOff(pick.number());
                w.game().colorOneCube(pick);
            }
            BruteCounts b = count(s);
            ASSERT_EQ(s.colorsLeft(), b.left) << "after step " << step;
            ASSERT_EQ(s.leftCount(), static_cast<int>(reference.size()));
            ASSERT_EQ(s.colouredCount(), s.totalCubesCount() - static_cast<int>(reference.size()));
            if (!s.finished()) {
                ASSERT_EQ(s.layerTilesLeft(), b.layerTiles);
                for (int n = 0; n < 5; ++n) ASSERT_EQ(s.layerTilesLeft(n), b.layerTilesByNumber[n]) << "number " << n;
            }
            ASSERT_EQ(s.allColorNum(), reference);
        }
        EXPECT_TRUE(s.finished());
        EXPECT_EQ(s.leftCount(), 0);
        EXPECT_TRUE(s.allColorNum().empty());
    }
}

TEST(PixelBuilderManagerScale, EveryBuiltCellIsFoundByItsPosition) {
    // Resumed at layer 2 with some of it coloured, then a layer raised.
    W w;
    Shape model = slab(6, 5, 4, 2);
    model.Points.set(3, 2, 2, VoxelGrid::kEmpty); // a hole in the layer being coloured
    model.lastLayerStatus = {{1, true}, {7, true}};
    w.putStory(0, model);
    w.enterStory(0);
    ColoringSession& s = w.game().session();
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        std::map<std::tuple<int, int, int>, ShapeDescription> built;
        for (const auto& layer : s.currfilledLayers())
            for (const ShapeDescription& c : layer) built[{c.grid().x, c.grid().y, c.grid().z}] = c;
        for (int x = -1; x <= 6; ++x)
            for (int y = -1; y <= 4; ++y)
                for (int z = -1; z <= 5; ++z) {
                    const auto it = built.find({x, y, z});
                    const ShapeDescription want = it == built.end() ? ShapeDescription() : it->second;
                    ASSERT_EQ(s.cellAt(x, y, z), want) << x << ", " << y << ", " << z;
                    const ShapeDescription tile = want && !want.isFilled() ? want : ShapeDescription();
                    ASSERT_EQ(s.tileAt(x, y, z), tile) << x << ", " << y << ", " << z;
                }
    };
    check("resumed");
    for (const ShapeDescription& c : std::vector<ShapeDescription>(s.currfilledLayers().back()))
        if (!c.isFilled()) w.game().colorOneCube(c);
    ASSERT_EQ(s.CurrLayerIndex(), 3);
    check("a layer raised");
}

TEST(PixelBuilderManagerScale, TheDriverSummarisesByDefaultAndGivesListsAndCellsOnRequest) {
    W w;
    Shape model = slab(4, 3, 3, 1, 3);
    model.lastLayerStatus = {{2, true}};
    w.putStory(0, model);
    w.enterStory(0);
    const nlohmann::json summary = w.game().inspectState();
    for (const char* longOnes : {"allColorNum", "currfilledLayers", "currLayerStatus", "currlayerAllColorNumbers"})
        EXPECT_FALSE(summary.contains(longOnes)) << longOnes;
    EXPECT_FALSE(summary["record"].contains("lastLayerStatus"));
    EXPECT_EQ(summary["layers"], nlohmann::json::parse(R"([{"index": 0, "cells": 12, "tiles": 0},
                                                           {"index": 1, "cells": 12, "tiles": 11}])"));
    // Numbers (x + 2z + y) % 3 of layers 1 and 2, less the coloured cell 2 (x 0, z 2: number 2).
    EXPECT_EQ(summary["colorsLeft"], nlohmann::json::parse("[8, 8, 7]"));
    EXPECT_EQ(summary["leftCount"], 23);
    EXPECT_EQ(summary["currLayerStatusCount"], 1);
    EXPECT_EQ(summary["record"]["lastLayerStatusCount"], 1);

    const nlohmann::json full = w.game().inspectState(/*lists=*/true, /*cells=*/true);
    EXPECT_EQ(full["allColorNum"].size(), 23u);
    EXPECT_EQ(full["currLayerStatus"], nlohmann::json::parse(R"({"2": true})"));
    EXPECT_EQ(full["currfilledLayers"].size(), 2u);
    EXPECT_EQ(full["currfilledLayers"][1][2]["type"], "CUBE");

    // Pages of a layer.
    struct Case {
        int from, count;
        std::size_t first, size;
    };
    const Case pages[] = {{0, 5, 0, 5}, {10, 5, 10, 2}, {12, 3, 12, 0}, {40, 1, 12, 0}, {3, 0, 3, 0}};
    for (const Case& c : pages) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << ", " << c.count);
        const nlohmann::json page = w.game().inspectLayer(1, c.from, c.count);
        EXPECT_EQ(page["total"], 12);
        EXPECT_EQ(page["from"], c.first);
        ASSERT_EQ(page["cells"].size(), c.size);
        for (std::size_t i = 0; i < c.size; ++i)
            EXPECT_EQ(page["cells"][i], full["currfilledLayers"][1][c.first + i]);
    }
}

} // namespace
} // namespace vb
