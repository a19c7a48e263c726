#include "game/model/PaletteReducer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace vb {
namespace {

RGBAColor rgb(int r, int g, int b) {
    return RGBAColor{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 255.f};
}

// A row of voxels along x at y = z = 0, one per entry of values.
VoxelGrid row(const std::vector<int>& values) {
    VoxelGrid g(static_cast<int>(values.size()), 1, 1);
    for (std::size_t i = 0; i < values.size(); ++i)
        g.set(static_cast<int>(i), 0, 0, static_cast<std::uint8_t>(values[i]));
    return g;
}

// 48 colours on a coarse RGB lattice (none near-identical), each used by 1..4 voxels.
struct Spread {
    std::vector<RGBAColor> palette;
    VoxelGrid grid;
};
Spread spread() {
    Spread s;
    std::vector<int> values;
    for (int i = 0; i < 48; ++i) {
        s.palette.push_back(rgb(i % 4 * 85, i / 4 % 4 * 85, i / 16 * 127));
        for (int k = 0; k <= i % 4; ++k)
            values.push_back(i);
    }
    s.grid = row(values);
    return s;
}

TEST(PaletteReducer, KeepsAtMostNSourceColoursAndGivesEveryVoxelItsNearest) {
    const Spread s = spread();
    for (std::size_t i = 0; i < s.palette.size(); ++i)
        for (std::size_t j = i + 1; j < s.palette.size(); ++j)
            ASSERT_GT(PaletteReducer::distance(s.palette[i], s.palette[j]), PaletteReducer::kMergeDistance);
    for (int n : {1, 5, 16, 63}) {
        const PaletteReducer::Result r = PaletteReducer(n).reduce(s.grid, s.palette);
        EXPECT_EQ(r.usedColors, 48);
        EXPECT_EQ(r.palette.size(), static_cast<std::size_t>(std::min(n, 48))) << n;
        for (const RGBAColor& kept : r.palette)
            EXPECT_NE(std::find(s.palette.begin(), s.palette.end(), kept), s.palette.end()) << n;
        for (std::size_t c = 0; c < s.palette.size(); ++c) {
            double best = 1e9;
            for (const RGBAColor& kept : r.palette)
                best = std::min(best, PaletteReducer::distance(s.palette[c], kept));
            ASSERT_LT(r.remap[c], r.palette.size());
            EXPECT_DOUBLE_EQ(PaletteReducer::distance(s.palette[c], r.palette[r.remap[c]]), best)
                << n << " " << c;
        }
    }
}

TEST(PaletteReducer, SameColoursGiveTheSameResultWhateverTheirPaletteNumbers) {
    const Spread s = spread();
    const PaletteReducer reducer(12);
    const PaletteReducer::Result a = reducer.reduce(s.grid, s.palette);
    const PaletteReducer::Result again = reducer.reduce(s.grid, s.palette);
    EXPECT_EQ(a.palette, again.palette);
    EXPECT_EQ(a.remap, again.remap);

    // The same model written with its palette listed backwards.
    std::vector<RGBAColor> reversed(s.palette.rbegin(), s.palette.rend());
    VoxelGrid renumbered = s.grid;
    for (int x = 0; x < renumbered.sizeX(); ++x)
        renumbered.set(x, 0, 0, static_cast<std::uint8_t>(47 - renumbered.at(x, 0, 0)));
    const PaletteReducer::Result b = reducer.reduce(renumbered, reversed);
    EXPECT_EQ(a.palette, b.palette);
    VoxelGrid outA = s.grid, outB = renumbered;
    PaletteReducer::apply(outA, a);
    PaletteReducer::apply(outB, b);
    EXPECT_EQ(outA, outB);
}

TEST(PaletteReducer, MergesNearIdenticalColoursEvenBelowTheLimit) {
    // 0: a red; 1: the same red one step off (merged into the more used 0);
    // 2: a grey; 3: a grey a little further off, still merged; 4: a grey just
    // far enough to be told apart; 5: a blue, used once, equally likely kept.
    const std::vector<RGBAColor> palette = {rgb(200, 60, 60),   rgb(202, 61, 60),   rgb(128, 128, 128),
                                            rgb(130, 130, 130), rgb(134, 134, 134), rgb(40, 90, 200)};
    ASSERT_LT(PaletteReducer::distance(palette[2], palette[3]), PaletteReducer::kMergeDistance);
    ASSERT_GT(PaletteReducer::distance(palette[2], palette[4]), PaletteReducer::kMergeDistance);
    const VoxelGrid grid = row({1, 0, 0, 2, 3, 2, 4, 4, 4, 5});
    const PaletteReducer::Result r = PaletteReducer(16).reduce(grid, palette);
    // Kept: red (more voxels than its twin), grey 2 (more than 3), grey 4, blue.
    // 3 sits between 2 and 4 but is nearer 2.
    EXPECT_EQ(r.palette, (std::vector<RGBAColor>{palette[0], palette[2], palette[4], palette[5]}));
    EXPECT_EQ((std::vector<int>(r.remap.begin(), r.remap.begin() + 6)), (std::vector<int>{0, 0, 1, 1, 2, 3}));
}

TEST(PaletteReducer, OnATieTheColourSeenFirstStays) {
    // Two near-identical colours used once each: the first in layer order stays.
    const std::vector<RGBAColor> palette = {rgb(10, 200, 10), rgb(11, 200, 10)};
    EXPECT_EQ(PaletteReducer(16).reduce(row({1, 0}), palette).palette, (std::vector<RGBAColor>{palette[1]}));
    EXPECT_EQ(PaletteReducer(16).reduce(row({0, 1}), palette).palette, (std::vector<RGBAColor>{palette[0]}));
}

TEST(PaletteReducer, DropsUnusedColoursAndNumbersByFirstAppearanceInLayerOrder) {
    const std::vector<RGBAColor> palette = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(255, 255, 0),
                                            rgb(0, 0, 0)};
    // Layer order is y, then x, then z: (x0 z1 y0) comes before (x1 z0 y0),
    // and everything of layer 0 before layer 1.
    VoxelGrid g(2, 2, 2);
    g.set(0, 0, 1, 1); // layer 1
    g.set(1, 0, 0, 3);
    g.set(0, 1, 0, 2);
    const PaletteReducer::Result r = PaletteReducer(16).reduce(g, palette);
    EXPECT_EQ(r.palette, (std::vector<RGBAColor>{palette[2], palette[3], palette[1]}));
    EXPECT_EQ(r.remap[0], VoxelGrid::kEmpty);
    EXPECT_EQ(r.remap[4], VoxelGrid::kEmpty);
    EXPECT_EQ((std::array{r.remap[2], r.remap[3], r.remap[1]}), (std::array<std::uint8_t, 3>{0, 1, 2}));

    // A palette a person wrote keeps its order; only unused entries go.
    const PaletteReducer::Result kept = PaletteReducer::keepUsed(g, palette);
    EXPECT_EQ(kept.palette, (std::vector<RGBAColor>{palette[1], palette[2], palette[3]}));
    PaletteReducer::apply(g, kept);
    EXPECT_EQ(g.at(0, 0, 1), 0);
    EXPECT_EQ(g.at(0, 1, 0), 1);
    EXPECT_EQ(g.at(1, 0, 0), 2);
    EXPECT_EQ(g.at(1, 1, 1), VoxelGrid::kEmpty);
}

TEST(PaletteReducer, OklabOfKnownColours) {
    // White is L 1 with no hue; pure sRGB red is about (0.628, 0.225, 0.126).
    const auto white = PaletteReducer::toOklab(rgb(255, 255, 255));
    EXPECT_NEAR(white[0], 1.0, 1e-4);
    EXPECT_NEAR(white[1], 0.0, 1e-4);
    EXPECT_NEAR(white[2], 0.0, 1e-4);
    const auto red = PaletteReducer::toOklab(rgb(255, 0, 0));
    EXPECT_NEAR(red[0], 0.628, 1e-3);
    EXPECT_NEAR(red[1], 0.225, 1e-3);
    EXPECT_NEAR(red[2], 0.126, 1e-3);
}

} // namespace
} // namespace vb
