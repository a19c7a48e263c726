/*
 * Casts rays at a small model built by hand and compares the cell, grid position and distance with
 * numbers that can be worked out on paper. The fixture fills a store and its layers and syncs the
 * walk once, after which the tests cast in local space or, through a turned rig, in world space.
 * The walk keeps a pointer to the store and its own tile index, so a test that adds layers or
 * clears the model must sync again before casting. A change of visibility needs no sync.
 */
#include "game/coloring/VoxelRayWalk.hpp"

#include "engine/core/Scene.hpp"
#include "engine/core/Transform.hpp"
#include "engine/runtime/Engine.hpp"
#include "game/coloring/CellStore.hpp"
#include "game/model/Point.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace vb {
namespace {

// A 3 × 3 footprint, two layers: coloured cubes in layer 0 everywhere but at
// (2, 0, 2), tiles in layer 1 everywhere but at (0, 1, 2). The model's centre
// is offset (1, 0, 1), so the cell of (1, 1, 1) sits at (0, 1, 0) under `shapes`.
struct Model {
    // Declared before the store, which is bound to a component living in this scene: members are
    // destroyed in reverse order, so the walk and the store go first and the scene last.
    Scene scene;
    CellStore store;
    VoxelRayWalk::Layers layers;
    VoxelRayWalk walk;

    Model() {
        store.bind(scene.createObject("shapes")->addComponent<VoxelBatch>());
        store.paintedShape.reset({3, 3, 3});
        // castLocal() adds this offset and half a voxel in x and z, so the local origin (0, 10, 0)
        // becomes (1.5, 10, 1.5) in the grid, the middle of column (1, 1).
        store.offset = {1, 0, 1};
        layers.resize(2);
        for (int x = 0; x < 3; ++x)
            for (int z = 0; z < 3; ++z) {
                if (!(x == 2 && z == 2)) add(x, 0, z, ShapeType::CUBE);
                if (!(x == 0 && z == 2)) add(x, 1, z, ShapeType::TILE);
            }
        walk.sync(store, layers);
    }
    // A cube is also entered in the store's grid, while a tile stands only in its layer, where
    // sync() picks it up. The layer list grows to reach y, which lets a test start layer 2 after
    // the constructor has run.
    ShapeDescription add(int x, int y, int z, ShapeType type) {
        Point p;
        p.pos = glm::vec3(x, y, z);
        const ShapeDescription c = store.create(p, type, false);
        c.setVisible(true);
        if (type == ShapeType::CUBE) store.paintedShape.set(x, y, z, c.index());
        if (layers.size() <= static_cast<std::size_t>(y)) layers.resize(static_cast<std::size_t>(y) + 1);
        layers[static_cast<std::size_t>(y)].push_back(c);
        return c;
    }
    // Searches the layer by grid position and returns an empty cell when nothing is there, as at
    // (0, 1, 2). The layer y must exist, since the index is not checked.
    ShapeDescription cellAt(int x, int y, int z) const {
        for (const ShapeDescription& c : layers[static_cast<std::size_t>(y)])
            if (c.grid() == glm::ivec3(x, y, z)) return c;
        return {};
    }
};

TEST(VoxelRayWalk, TheFirstBuiltCellOnTheRayIsMet) {
    struct Case {
        const char* name;
        glm::vec3 origin, direction; // under `shapes`
        float maxT;
        std::optional<glm::ivec3> cell;
        float t;
    };
    // For the slanted case the grid origin is (0.2, 1.9, 1.5). The ray leaves voxel (0, 1, 1) at t
    // = 0.8, before it comes down to y = 1 at t = 0.9, so that tile is passed over and the one in
    // (1, 1, 1) is met. Straight down, y falls from 10 to 1, which gives t = 9, or 4.5 with the
    // doubled direction, and puts the tile out of reach of 8.5.
    const Case cases[] = {
        {"down onto a tile lying on a cube: the tile", {0, 10, 0}, {0, -1, 0}, 100, glm::ivec3{1, 1, 1}, 9},
        {"down where no tile is: the cube's top", {-1, 10, 1}, {0, -1, 0}, 100, glm::ivec3{0, 0, 2}, 9},
        // Crosses the space above tile (0, 1, 1) and lands on (1, 1, 1).
        {"slanted: the tile it lands on, not the one it passes over",
         {-1.3f, 1.9f, 0},
         {1, -1, 0},
         100,
         glm::ivec3{1, 1, 1},
         0.9f},
        {"sideways into the cubes: the nearest face",
         {-6, 0.5f, 0},
         {1, 0, 0},
         100,
         glm::ivec3{0, 0, 1},
         4.5f},
        {"up from below through an empty voxel onto a tile's underside",
         {1, -5, 1},
         {0, 1, 0},
         100,
         glm::ivec3{2, 1, 2},
         6},
        {"scaled direction: t runs along it as given",
         {0, 10, 0},
         {0, -2, 0},
         100,
         glm::ivec3{1, 1, 1},
         4.5f},
        {"pointing away", {0, 10, 0}, {0, 1, 0}, 100, std::nullopt, 0},
        {"too short", {0, 10, 0}, {0, -1, 0}, 8.5f, std::nullopt, 0},
        {"passing beside the model", {5, 10, 0}, {0, -1, 0}, 100, std::nullopt, 0},
    };
    Model m;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hit = m.walk.castLocal(c.origin, c.direction, c.maxT);
        // Stops the test on a mismatch either way, so below this line a hit also means an expected
        // cell that can be dereferenced.
        ASSERT_EQ(hit.has_value(), c.cell.has_value());
        if (!hit) continue;
        EXPECT_EQ(hit->grid, *c.cell);
        EXPECT_EQ(hit->cell, m.cellAt(c.cell->x, c.cell->y, c.cell->z));
        EXPECT_NEAR(hit->distance, c.t, 1e-4f);
    }
}

TEST(VoxelRayWalk, HiddenCellsAreNotMet) {
    Model m;
    // The cell comes back by value, yet hiding it must show in the walk, which reads visibility
    // through the store during the cast. That is why no sync() follows.
    m.cellAt(0, 0, 1).setVisible(false);
    m.cellAt(1, 1, 1).setVisible(false);
    const auto side = m.walk.castLocal({-6, 0.5f, 0}, {1, 0, 0}, 100);
    ASSERT_TRUE(side);
    // The ray enters the grid at the hidden cube (0, 0, 1), finds nothing to meet there and steps
    // on to its neighbour in x.
    EXPECT_EQ(side->grid, glm::ivec3(1, 0, 1));
    const auto down = m.walk.castLocal({0, 10, 0}, {0, -1, 0}, 100);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->grid, glm::ivec3(1, 0, 1)) << "the cube under the hidden tile";
}

TEST(VoxelRayWalk, AWorldRayFindsEveryTileThroughTheTurnedRig) {
    Engine e = Engine::forTests();
    Runtime& rt = e.runtime;
    GameObject* tilt = rt.scene.createObject("rotateFlage");
    GameObject* turn = rt.scene.createObject("shapeParentTrans", tilt);
    // Only this transform is handed to cast(). The model's cells live in a scene of their own and
    // need not hang below the rig.
    GameObject* centre = rt.scene.createObject("shapes", turn);
    tilt->transform()->setPosition({0.4f, 1, 0});
    tilt->transform()->setLocalEulerAngles({-35, 0, 0});
    turn->transform()->setLocalEulerAngles({0, -140, 0});
    turn->transform()->setLocalPosition({0, -1, 0});
    centre->transform()->setLocalPosition({0.5f, 0, -0.5f});
    const Transform& shapes = *centre->transform();

    Model m;
    const glm::vec3 camera(0, 0, -120);
    for (const ShapeDescription& tile : m.layers[1]) {
        // pos() is the middle of the tile under `shapes`, so each ray is aimed at a tile's centre
        // and has to return that very tile. With a normalised direction the hit distance equals
        // the world distance to the target.
        const glm::vec3 target = shapes.transformPoint(tile.pos());
        const Ray ray{camera, glm::normalize(target - camera)};
        const auto hit = m.walk.cast(ray, shapes, 10000.f);
        ASSERT_TRUE(hit) << "tile " << tile.index();
        EXPECT_EQ(hit->cell, tile);
        // Looser than the local cases, because at about 120 units the float error of the rig's
        // matrix and its inverse adds up.
        EXPECT_NEAR(hit->distance, glm::distance(camera, target), 1e-2f);
    }
}

TEST(VoxelRayWalk, TheIndexFollowsTheLayersAsTheyAreBuiltAndColoured) {
    Model m;
    // Layer 0 holds only cubes and so gets no slab.
    EXPECT_EQ(m.walk.indexedTileLayers(), 1u);
    // Layer 1 is coloured through and layer 2 rises as tiles.
    for (const ShapeDescription& c : m.layers[1]) {
        c.setShapeType(ShapeType::CUBE);
        const glm::ivec3 g = c.grid();
        m.store.paintedShape.set(g.x, g.y, g.z, c.index());
    }
    m.add(1, 2, 1, ShapeType::TILE);
    // One slab goes and one comes: layer 1 has no tile left and is dropped, layer 2 is new and is
    // indexed, so the count stays at 1.
    m.walk.sync(m.store, m.layers);
    EXPECT_EQ(m.walk.indexedTileLayers(), 1u);
    EXPECT_FALSE(m.walk.tileAt({1, 1, 1}));
    EXPECT_EQ(m.walk.tileAt({1, 2, 1}), m.cellAt(1, 2, 1));
    const auto hit = m.walk.castLocal({0, 10, 0}, {0, -1, 0}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->grid, glm::ivec3(1, 2, 1));
    EXPECT_NEAR(hit->distance, 8, 1e-4f);

    // A left model leaves nothing to meet.
    m.store.clear();
    m.layers.clear();
    // The layer list is now shorter than the number already indexed, 0 against 3, which is enough
    // to make sync() start over.
    m.walk.sync(m.store, m.layers);
    EXPECT_EQ(m.walk.indexedTileLayers(), 0u);
    EXPECT_FALSE(m.walk.castLocal({0, 10, 0}, {0, -1, 0}, 100));
}

} // namespace
} // namespace vb
