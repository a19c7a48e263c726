#include "game/coloring/PaintedShape.hpp"

#include "engine/core/Log.hpp"

#include <gtest/gtest.h>

using namespace vb;

TEST(PaintedShape, HoldsCubesInsideItsExtentsOnly) {
    const std::uint32_t cell = 17;
    PaintedShape g({3, 2, 4}); // x 3, 2 layers, z 4
    EXPECT_EQ(g.size(), glm::ivec3(3, 2, 4));
    Log::Capture log;
    struct Case {
        glm::ivec3 p;
        bool inside;
    } cases[] = {
        {{0, 0, 0}, true},   {{2, 1, 3}, true},  {{2, 0, 3}, true},  {{-1, 0, 0}, false}, {{0, -1, 0}, false},
        {{0, 0, -1}, false}, {{3, 0, 0}, false}, {{0, 2, 0}, false}, {{0, 0, 4}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.set(c.p.x, c.p.y, c.p.z, cell), c.inside);
        EXPECT_EQ(g.at(c.p), c.inside ? cell : PaintedShape::kEmpty);
        EXPECT_EQ(g.has(c.p), c.inside);
    }
    EXPECT_EQ(log.count(LogLevel::Error), 6u);
    // Positions are distinct slots: removing one leaves the others.
    g.set(2, 0, 3, PaintedShape::kEmpty);
    EXPECT_FALSE(g.has(2, 0, 3));
    EXPECT_EQ(g.at(2, 1, 3), cell);
    g.reset({3, 2, 4});
    EXPECT_FALSE(g.has(2, 1, 3));
    EXPECT_EQ(PaintedShape({-3, 2, 4}).size(), glm::ivec3(0, 2, 4));
}

TEST(PaintedShape, NeighbourhoodHasOneBitPerOffset) {
    // One cube at each offset in turn, around a position inside the grid and
    // one in its corner (where the offsets below zero are outside).
    for (glm::ivec3 centre : {glm::ivec3(2, 2, 2), glm::ivec3(0, 0, 0)})
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    PaintedShape g({5, 5, 5});
                    const glm::ivec3 at = centre + glm::ivec3(dx, dy, dz);
                    if (!g.contains(at.x, at.y, at.z)) continue;
                    g.set(at.x, at.y, at.z, 0);
                    EXPECT_EQ(g.neighbourhood(centre), 1u << PaintedShape::neighbourBit(dx, dy, dz))
                        << dx << "," << dy << "," << dz;
                }
}

TEST(PaintedShape, ForEachCubeWalksLayerByLayerWithThePositions) {
    PaintedShape g({2, 2, 2});
    g.set(1, 1, 0, 3);
    g.set(0, 0, 1, 5);
    g.set(1, 0, 0, 7);
    std::vector<std::pair<std::uint32_t, glm::ivec3>> seen;
    g.forEachCube([&](std::uint32_t c, glm::ivec3 p) { seen.emplace_back(c, p); });
    const std::vector<std::pair<std::uint32_t, glm::ivec3>> expected = {
        {5, {0, 0, 1}}, {7, {1, 0, 0}}, {3, {1, 1, 0}}};
    EXPECT_EQ(seen, expected);
}
