/*
 * Checks the store against a real voxel batch in a small scene. The tests cover handles that stay
 * valid while thousands of cells are added, clear() ending the cells and the grid together, and a
 * store whose batch is absent or destroyed. The store's offset stays zero, so a cell's position
 * equals its voxel's grid position.
 */
#include "game/coloring/CellStore.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Scene.hpp"
#include "game/model/Point.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace vb;

namespace {

Point voxel(int x, int number) {
    Point p;
    p.pos = glm::vec3(x, 0, 0);
    p.color = glm::vec4(1.f);
    p.number = number;
    return p;
}

} // namespace

TEST(CellStore, CellsKeepTheirHandlesAsTheStoreGrows) {
    Scene scene;
    CellStore store;
    store.bind(scene.createObject("shapes")->addComponent<VoxelBatch>());
    // 8197 cells, enough to show growth moving or renumbering earlier ones; the handles are
    // compared only after the last is made.
    const std::size_t n = 2 * 4096 + 5;
    std::vector<ShapeDescription> made;
    for (std::size_t i = 0; i < n; ++i)
        made.push_back(store.create(voxel(int(i), int(i % 50)), ShapeType::TILE, true));
    ASSERT_EQ(store.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(store.cell(i), made[i]);
        EXPECT_EQ(made[i].index(), i);
        EXPECT_EQ(made[i].pos().x, float(i));
        EXPECT_EQ(made[i].number(), int(i % 50));
    }
    // Every new cell reaches the drawing once.
    VoxelBatch& batch = *store.batch();
    EXPECT_EQ(batch.stats().dirtyChunks, batch.stats().chunks);
    // prepare() returns the number of chunks it rebuilt: all of them the first time, none when
    // nothing has changed since.
    EXPECT_EQ(batch.prepare(0.0), batch.stats().chunks);
    EXPECT_EQ(batch.prepare(0.0), 0);
}

TEST(CellStore, ClearEndsCellsAndEmptiesTheGrid) {
    Scene scene;
    CellStore store;
    store.bind(scene.createObject("shapes")->addComponent<VoxelBatch>());
    store.paintedShape.reset({2, 2, 2});
    Point p = voxel(1, 0);
    p.pos = {1, 1, 1};
    const ShapeDescription c = store.create(p, ShapeType::CUBE, false);
    // create() leaves the grid alone, so the test enters the cube's index itself before cubeAt()
    // can find it.
    store.paintedShape.set(1, 1, 1, c.index());
    EXPECT_EQ(store.cubeAt({1, 1, 1}), c);
    const auto before = store.generation();
    store.clear();
    EXPECT_EQ(store.size(), 0u);
    EXPECT_EQ(store.paintedShape.size(), glm::ivec3(0));
    EXPECT_FALSE(store.paintedShape.has(1, 1, 1));
    EXPECT_FALSE(store.cubeAt({1, 1, 1}));
    EXPECT_NE(store.generation(), before);
    // The store is usable again and numbers cells from 0.
    EXPECT_EQ(store.create(voxel(0, 0), ShapeType::TILE, true).index(), 0u);
}

TEST(CellStore, WithoutABatchNoCellIsMade) {
    CellStore store;
    // Starts capturing before the failing create(), so that its error is recorded.
    Log::Capture log;
    EXPECT_FALSE(store.create(voxel(0, 0), ShapeType::TILE, true));
    EXPECT_TRUE(log.contains(LogLevel::Error, "no voxel batch"));
    EXPECT_EQ(store.size(), 0u);
    // A batch that is destroyed takes its cells with it.
    {
        // The scene ends with this block and takes the batch along, while the store lives on and
        // must then report no batch and no cells.
        Scene scene;
        store.bind(scene.createObject("shapes")->addComponent<VoxelBatch>());
        EXPECT_TRUE(store.create(voxel(0, 0), ShapeType::TILE, true));
    }
    EXPECT_EQ(store.batch(), nullptr);
    EXPECT_EQ(store.size(), 0u);
}
