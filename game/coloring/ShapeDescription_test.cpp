/*
 * Checks cells made by a real store against the batch record that draws them. The fixture binds a
 * store to a batch in a test engine's scene and prepares one point, which the tests turn into
 * cells. Besides the values a cell reports, the tests watch the batch's count of dirty chunks,
 * because a change that does not mark its chunk would never be drawn.
 */
#include "game/coloring/ShapeDescription.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/Clock.hpp"
#include "engine/render/VoxelLook.hpp"
#include "engine/runtime/Engine.hpp"
#include "game/coloring/CellStore.hpp"
#include "game/coloring/VertexAOUtils.hpp"
#include "game/model/Point.hpp"

#include <gtest/gtest.h>

using namespace vb;

namespace {

// The engine is declared before the clock and scene references taken from it, and the store after
// them, so the store is also destroyed before the scene. The constructor is written first but its
// body runs once all the members exist.
struct ShapeDescriptionTest : ::testing::Test {
    ShapeDescriptionTest() {
        store.bind(scene.createObject("shapes")->addComponent<VoxelBatch>());
        // The offset is subtracted from the grid position: 7 - 5.5, 3 - 0 and 1 - 2.5 give the
        // 1.5, 3, -1.5 expected below.
        store.offset = {5.5f, 0.f, 2.5f};
        point.pos = {7, 3, 1};
        point.color = {0.2f, 0.4f, 0.6f, 0.8f};
        point.number = 4;
        for (int i = 0; i < 5; ++i)
            clock.beginFrame(); // a start time other than 0
    }
    VoxelBatch& batch() { return *store.batch(); }
    Engine e = Engine::forTests();
    Clock& clock = e.runtime.clock;
    Scene& scene = e.runtime.scene;
    CellStore store;
    Point point;
};

} // namespace

TEST_F(ShapeDescriptionTest, CreateBindsTheVoxel) {
    point.vertexColors.assign(24, glm::vec4(0.2f, 0.4f, 0.6f, 1.f));
    // The record keeps each factor as a one-byte code, so this also checks that 0.63 survives the
    // trip to a code and back. Its neighbour, vertex 6, must stay at 1.
    point.vertexColors[5].a = 0.63f;
    const ShapeDescription c = store.create(point, ShapeType::TILE, true);
    EXPECT_EQ(c.grid(), glm::ivec3(7, 3, 1));
    EXPECT_EQ(c.pos(), glm::vec3(1.5f, 3.f, -1.5f));
    EXPECT_EQ(c.color(), point.color);
    EXPECT_EQ(c.number(), 4);
    EXPECT_EQ(c.currLayerIndex(), 3);
    EXPECT_TRUE(c.needEff());
    EXPECT_EQ(c.shapeTypeValue(), ShapeType::TILE);
    EXPECT_FALSE(c.isFilled());
    EXPECT_TRUE(c.tileShown());
    EXPECT_FALSE(c.cubeShown());
    EXPECT_FALSE(c.visible()) << "made hidden, shown with its layer";
    const auto colors = c.vertexAOColors();
    EXPECT_EQ(colors[5], glm::vec4(0.2f, 0.4f, 0.6f, 0.63f));
    EXPECT_EQ(colors[6], glm::vec4(0.2f, 0.4f, 0.6f, 1.f));
    // The batch's record is the cell: what it draws is what the cell says.
    const VoxelBatch::Cell& r = batch().cell(c.handle());
    EXPECT_EQ(r.glyph, 5) << "palette number 4 prints as 5";
    EXPECT_EQ(r.position, c.pos());

    // The set-up leaves a point's vertex colours empty: every corner is open.
    Point bare = point;
    // Moved one voxel along x, since the store refuses a second cell at the same place.
    bare.pos = {8, 3, 1};
    bare.vertexColors.clear();
    const ShapeDescription d = store.create(bare, ShapeType::CUBE, false);
    for (int v = 0; v < 24; ++v)
        EXPECT_EQ(d.aoFactor(v), 1.f);
    EXPECT_TRUE(d.isFilled());
    EXPECT_FALSE(d.tileShown());
    EXPECT_TRUE(d.cubeShown());
    EXPECT_EQ(store.size(), 2u);
}

TEST_F(ShapeDescriptionTest, ASecondCellAtTheSameVoxelIsRefused) {
    ASSERT_TRUE(store.create(point, ShapeType::TILE, true));
    // Capturing starts after the first cell is made, so the error can only come from the second.
    Log::Capture log;
    // A refused cell comes back as an empty handle, and the store keeps its single cell.
    EXPECT_FALSE(store.create(point, ShapeType::TILE, true));
    EXPECT_TRUE(log.contains(LogLevel::Error, "already has a cell"));
    EXPECT_EQ(store.size(), 1u);
}

TEST_F(ShapeDescriptionTest, TileTint) {
    // The selected tint is read from the batch when asked for, not stored in the cell.
    batch().selectColor = {1.f, 0.8f, 0.2f, 1.f};
    const ShapeDescription c = store.create(point, ShapeType::TILE, true);
    c.changeTileColor(true);
    EXPECT_TRUE(c.tileSelected());
    EXPECT_EQ(c.tileColor(), glm::vec4(1.f, 0.8f, 0.2f, 1.f));
    c.changeTileColor(false);
    EXPECT_EQ(c.tileColor(), glm::vec4(0.95f, 0.95f, 0.95f, 0.95f));
    EXPECT_EQ(VoxelLook::kTileTint, 0.95f);
}

TEST_F(ShapeDescriptionTest, BecomingACubeStampsTheGrowAndTheBurst) {
    const ShapeDescription c = store.create(point, ShapeType::TILE, true);
    // A tile has a negative start time, meaning it was never a cube.
    EXPECT_LT(c.cubeStartTime(), 0.0);
    EXPECT_FALSE(c.effShown());
    c.setShapeType(ShapeType::CUBE);
    EXPECT_FLOAT_EQ(static_cast<float>(c.cubeStartTime()), static_cast<float>(clock.time()));
    // This holds only because the fixture ran the clock for some frames; at time 0 a real stamp
    // would look like a plain zero.
    EXPECT_GT(c.cubeStartTime(), 0.0);
    EXPECT_FALSE(c.tileShown());
    EXPECT_TRUE(c.effShown());
    const VoxelBatch::Cell& r = batch().cell(c.handle());
    EXPECT_EQ(r.growStart, r.burstStart) << "the burst plays with the grow";
    // The batch's pinned time (a still being rendered) is the time a cube starts at.
    batch().pinTime(40.0);
    Point next = point;
    next.pos = {9, 3, 1};
    const ShapeDescription d = store.create(next, ShapeType::TILE, true);
    d.setShapeType(ShapeType::CUBE);
    // The pinned 40 seconds is used instead of the clock, which has only run a few frames.
    EXPECT_EQ(d.cubeStartTime(), 40.0);
}

TEST_F(ShapeDescriptionTest, CubeWithoutEffectGrowsWithoutABurst) {
    const ShapeDescription c = store.create(point, ShapeType::CUBE, false);
    EXPECT_TRUE(c.cubeShown());
    EXPECT_FALSE(c.effShown());
    EXPECT_GE(c.cubeStartTime(), 0.0) << "it grows";
    // Growing and bursting are stamped apart: without the effect the grow time is set and the
    // burst time stays negative.
    EXPECT_LT(batch().cell(c.handle()).burstStart, 0.f);
}

TEST_F(ShapeDescriptionTest, InvalidTypeLogsAndChangesNothing) {
    const ShapeDescription c = store.create(point, ShapeType::TILE, true);
    // Making the cell has itself marked its chunk. Preparing clears that, so a dirty count of 0 at
    // the end shows that the bad type edited nothing.
    batch().prepare(0.0);
    Log::Capture log;
    c.setShapeType(static_cast<ShapeType>(2));
    EXPECT_TRUE(log.contains(LogLevel::Error, "invalid shape type, please check the validity"));
    EXPECT_EQ(log.count(LogLevel::Error), 1u);
    EXPECT_EQ(c.shapeTypeValue(), ShapeType::TILE);
    EXPECT_TRUE(c.tileShown());
    EXPECT_FALSE(c.cubeShown());
    EXPECT_EQ(batch().stats().dirtyChunks, 0) << "nothing to draw anew";
}

// Every change reaches the batch: its chunk is rebuilt, once however often
// the change is made in a frame.
TEST_F(ShapeDescriptionTest, ChangesMarkTheCellsChunkForRebuilding) {
    // The grid needs its size before a voxel in it can be painted.
    store.paintedShape.reset({10, 10, 10});
    const ShapeDescription c = store.create(point, ShapeType::TILE, true);
    // The painted voxel is one step along x and one along z from the cell at 7, 3, 1. Its value is
    // kept apart from the cell's own index, so it stands for another cube.
    store.paintedShape.set(8, 3, 2, c.index() + 1000); // a cube diagonally in front, for the occlusion
    struct Case {
        const char* name;
        void (*change)(const ShapeDescription&);
    } cases[] = {
        {"tint", [](const ShapeDescription& s) { s.changeTileColor(true); }},
        {"type", [](const ShapeDescription& s) { s.setShapeType(ShapeType::CUBE); }},
        {"occlusion", [](const ShapeDescription& s) { s.UpdateAOColor(); }},
        {"shown", [](const ShapeDescription& s) { s.setVisible(true); }},
    };
    // The cases share one cell and run in order, so each starts from what the earlier ones left;
    // preparing first brings the count back to 0.
    for (const Case& k : cases) {
        batch().prepare(0.0);
        ASSERT_EQ(batch().stats().dirtyChunks, 0) << k.name;
        k.change(c);
        // Repeating the change must still leave one dirty chunk, and the next prepare reports one
        // chunk rebuilt.
        k.change(c);
        EXPECT_EQ(batch().stats().dirtyChunks, 1) << k.name;
        EXPECT_EQ(batch().prepare(0.0), 1) << k.name;
    }
    // Vertex 0 was fully open before, so 0.87 shows that the recomputed occlusion reached the
    // record.
    EXPECT_EQ(c.aoFactor(0), 0.87f) << "the +z face sees the cube in front";
}

TEST_F(ShapeDescriptionTest, HandlesOfAClearedStoreNameNothing) {
    const ShapeDescription c = store.create(point, ShapeType::TILE, true);
    EXPECT_TRUE(c.exists());
    EXPECT_TRUE(store.contains(c));
    store.clear();
    EXPECT_FALSE(c.exists());
    EXPECT_FALSE(store.contains(c));
    EXPECT_EQ(store.size(), 0u);
    const ShapeDescription fresh = store.create(point, ShapeType::TILE, true);
    // Slots are reused after a clear, so an index kept from the old model would silently name a
    // new cell. Whole handles still differ, because they also carry the batch's generation.
    EXPECT_EQ(fresh.index(), c.index()) << "the same slot";
    EXPECT_FALSE(fresh == c);
    EXPECT_FALSE(ShapeDescription().exists());
    EXPECT_FALSE(store.contains(ShapeDescription())) << "no cell at all";
}
