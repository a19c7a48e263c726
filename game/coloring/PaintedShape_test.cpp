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

// The grid takes room where its cubes are, not over its whole box: counts of
// the bricks a shell, a solid, a diagonal and nothing use, and the bytes that
// follow from them.
TEST(PaintedShape, MemoryFollowsTheCubesNotTheBox) {
    const int n = 64; // 8 bricks a side, 512 in all
    const struct Case {
        const char* name;
        bool (*inside)(int x, int y, int z);
        std::size_t bricks;
    } cases[] = {
        {"nothing", [](int, int, int) { return false; }, 0},
        {"a shell", [](int x, int y, int z) {
             return x == 0 || y == 0 || z == 0 || x == n - 1 || y == n - 1 || z == n - 1;
         }, 512 - 6 * 6 * 6},
        {"a solid", [](int, int, int) { return true; }, 512},
        {"a diagonal", [](int x, int y, int z) { return x == y && y == z; }, 8},
        {"one corner brick", [](int x, int y, int z) { return x < 8 && y < 8 && z < 8; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintedShape g({n, n, n});
        std::uint32_t cell = 0;
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                for (int z = 0; z < n; ++z)
                    if (c.inside(x, y, z)) g.set(x, y, z, cell++);
        EXPECT_EQ(g.bricksInUse(), c.bricks);
        // Bricks of 512 four-byte slots, and one table entry per brick of the box.
        EXPECT_EQ(g.bytes(), c.bricks * 512 * 4 + 512 * sizeof(void*));
        // Removing cubes, or removing where none was, allocates nothing.
        g.set(n - 1, n - 1, n - 1, PaintedShape::kEmpty);
        EXPECT_EQ(g.bricksInUse(), c.bricks);
        std::uint32_t seen = 0;
        g.forEachCube([&](std::uint32_t, glm::ivec3 p) { seen += c.inside(p.x, p.y, p.z) ? 1 : 0; });
        EXPECT_EQ(seen, cell - (c.inside(n - 1, n - 1, n - 1) ? 1 : 0));
    }
}

// Positions on both sides of brick edges read back their own cells, and the
// neighbourhood across an edge sees cubes in the next brick.
TEST(PaintedShape, BrickEdgesAreInvisible) {
    PaintedShape g({20, 19, 17}); // sides that are not whole bricks
    std::uint32_t cell = 0;
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 19; ++y)
            for (int z = 0; z < 17; ++z) g.set(x, y, z, cell++);
    cell = 0;
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 19; ++y)
            for (int z = 0; z < 17; ++z) ASSERT_EQ(g.at(x, y, z), cell++);
    EXPECT_EQ(g.neighbourhood({8, 8, 8}), (1u << 27) - 1);
    EXPECT_EQ(g.neighbourhood({7, 15, 16}), (1u << 27) - 1 - 0b001001001001001001001001001u * 4);
}
