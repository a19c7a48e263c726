#include "engine/core/Log.hpp"
#include "engine/core/Scene.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/render/VoxelBatch.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/render/VoxelLook.hpp"
#include "engine/tween/Ease.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace vb;

namespace {

constexpr std::uint8_t bit(int face) {
    return static_cast<std::uint8_t>(1u << face);
}
constexpr std::uint8_t kAll = 0x3F;

class VoxelBatchTest : public ::testing::Test {
protected:
    Scene scene;
    VoxelBatch* batch = scene.createObject("shapes")->addComponent<VoxelBatch>();

    static VoxelBatch::Cell cube(glm::ivec3 g, float growStart = -1.f) {
        VoxelBatch::Cell c;
        c.grid = g;
        c.position = glm::vec3(g);
        c.cube = true;
        c.growStart = growStart;
        return c;
    }
    static VoxelBatch::Cell tile(glm::ivec3 g) {
        VoxelBatch::Cell c = cube(g);
        c.cube = false;
        return c;
    }
};

// --- Culling ---

TEST_F(VoxelBatchTest, NeighbouringCubesHideTheFacesBetweenThem) {
    const VoxelBatch::Handle a = batch->add(cube({0, 0, 0}));
    const VoxelBatch::Handle b = batch->add(cube({1, 0, 0}));
    const VoxelBatch::Handle above = batch->add(cube({0, 1, 0}));
    const VoxelBatch::Handle t = batch->add(tile({0, 0, 1}));
    VoxelBatch::Cell hidden = cube({-1, 0, 0});
    hidden.visible = false;
    const VoxelBatch::Handle h = batch->add(hidden);
    batch->prepare(10.0);

    EXPECT_EQ(batch->faceMask(a), kAll & ~bit(VoxelCube::PosX) & ~bit(VoxelCube::PosY))
        << "a tile (+z) and a hidden cube (-x) hide nothing";
    EXPECT_EQ(batch->faceMask(b), kAll & ~bit(VoxelCube::NegX));
    EXPECT_EQ(batch->faceMask(above), kAll & ~bit(VoxelCube::NegY));
    EXPECT_EQ(batch->faceMask(t), 0) << "tiles have no cube faces";
    EXPECT_EQ(batch->faceMask(h), 0);
    const VoxelBatch::Stats s = batch->stats();
    EXPECT_EQ(s.cubeFaces, 5 + 5 + 4);
    EXPECT_EQ(s.tiles, 1);
}

// Which faces of a show, by the growth of a and of its neighbour b (grow starts,
// -1 for none), evaluated at t = 10.
TEST_F(VoxelBatchTest, GrowingCubesHideOnlyWhatTheyCover) {
    struct Case {
        const char* what;
        glm::ivec3 bAt;
        float aStart, bStart;
        bool aFaceShows, bFaceShows;
    } cases[] = {
        {"side, both grown", {1, 0, 0}, -1, -1, false, false},
        {"side, same start: always equally tall", {1, 0, 0}, 9.9f, 9.9f, false, false},
        {"side, b started later: b is lower", {1, 0, 0}, 9.8f, 9.9f, true, false},
        {"side, b finished: covers a growing a", {1, 0, 0}, 9.9f, 9.0f, false, true},
        {"b on top of a growing a: gap above a", {0, 1, 0}, 9.9f, -1, true, true},
        {"b on top of a grown a, b growing", {0, 1, 0}, -1, 9.9f, false, false},
        {"b below a, b growing", {0, -1, 0}, -1, 9.9f, true, true},
    };
    for (const Case& c : cases) {
        batch->clear();
        const VoxelBatch::Handle a = batch->add(cube({0, 0, 0}, c.aStart));
        const VoxelBatch::Handle b = batch->add(cube(c.bAt, c.bStart));
        batch->prepare(10.0);
        const int aFace = VoxelCube::faceOfNormal(c.bAt), bFace = VoxelCube::faceOfNormal(-c.bAt);
        EXPECT_EQ((batch->faceMask(a) & bit(aFace)) != 0, c.aFaceShows) << c.what;
        EXPECT_EQ((batch->faceMask(b) & bit(bFace)) != 0, c.bFaceShows) << c.what;
    }
}

TEST_F(VoxelBatchTest, AFinishedGrowHidesTheRemainingFacesLaterWithoutATouch) {
    const VoxelBatch::Handle old = batch->add(cube({0, 0, 0}));
    const VoxelBatch::Handle below = batch->add(cube({1, -1, 0}));
    batch->prepare(1.0);
    VoxelBatch::Cell fresh = cube({1, 0, 0}, 1.0f); // coloured now, beside `old`, on `below`
    fresh.burstStart = 1.0f;
    const VoxelBatch::Handle id = batch->add(fresh);
    batch->prepare(1.0);
    EXPECT_TRUE(batch->faceMask(old) & bit(VoxelCube::PosX)) << "the new cube is still low";
    EXPECT_FALSE(batch->faceMask(id) & bit(VoxelCube::NegX));
    EXPECT_FALSE(batch->faceMask(below) & bit(VoxelCube::PosY)) << "it stands on that face";
    EXPECT_EQ(batch->stats().bursts, 1);

    EXPECT_EQ(batch->prepare(1.2), 0) << "nothing to do while it grows";
    EXPECT_EQ(batch->prepare(1.31), 1);
    EXPECT_FALSE(batch->faceMask(old) & bit(VoxelCube::PosX));
    EXPECT_EQ(batch->stats().bursts, 1) << "the burst runs 0.5 s";
    batch->prepare(1.5);
    EXPECT_EQ(batch->stats().bursts, 0);
}

TEST_F(VoxelBatchTest, RemovingACubeShowsItsNeighboursFacesAtOnceAcrossChunks) {
    // x = 15 and 16 are in different chunks.
    const VoxelBatch::Handle a = batch->add(cube({15, 3, 3}));
    const VoxelBatch::Handle b = batch->add(cube({16, 3, 3}));
    batch->lazyRebuildsPerFrame = 0;
    batch->prepare(0.0);
    ASSERT_FALSE(batch->faceMask(a) & bit(VoxelCube::PosX));

    VoxelBatch::Cell gone = batch->cell(b);
    gone.visible = false;
    batch->update(b, gone);
    EXPECT_TRUE(batch->chunkDirty({0, 0, 0})) << "urgent even with no lazy budget";
    EXPECT_TRUE(batch->chunkDirty({1, 0, 0}));
    EXPECT_EQ(batch->prepare(0.0), 2);
    EXPECT_TRUE(batch->faceMask(a) & bit(VoxelCube::PosX));

    // Back again: hiding faces may wait for the lazy budget.
    gone.visible = true;
    batch->update(b, gone);
    EXPECT_EQ(batch->prepare(0.0), 1) << "only b's own chunk at once";
    EXPECT_TRUE(batch->faceMask(a) & bit(VoxelCube::PosX));
    batch->lazyRebuildsPerFrame = 16;
    EXPECT_EQ(batch->prepare(0.0), 1);
    EXPECT_FALSE(batch->faceMask(a) & bit(VoxelCube::PosX));
}

// --- Merged faces ---

// How many quads a rebuild sends for small boxes: alike faces of one plane
// merge, anything that would shade differently keeps its own quad.
TEST_F(VoxelBatchTest, AlikeFacesMergeIntoQuadsAndOthersStayApart) {
    auto box = [&](glm::ivec3 from, glm::ivec3 to) {
        for (int x = from.x; x <= to.x; ++x)
            for (int y = from.y; y <= to.y; ++y)
                for (int z = from.z; z <= to.z; ++z)
                    batch->add(cube({x, y, z}));
    };
    auto find = [&](glm::ivec3 g) {
        for (int i = 0; i < batch->size(); ++i)
            if (batch->cell(batch->handle(i)).grid == g) return batch->handle(i);
        return VoxelBatch::Handle{};
    };
    // A 3 x 3 x 3 block with its top middle cube changed.
    auto topMiddle = [&](std::function<void(VoxelBatch::Cell&)> change) {
        return [this, change, &box, &find] {
            box({0, 0, 0}, {2, 2, 2});
            batch->edit(find({1, 2, 1}), change);
        };
    };
    struct Case {
        const char* what;
        std::function<void()> build;
        int faces, quads;
    } cases[] = {
        {"one cube", [&] { box({0, 0, 0}, {0, 0, 0}); }, 6, 6},
        {"a row of three: strips cost as much merged", [&] { box({0, 0, 0}, {2, 0, 0}); }, 14, 14},
        {"a 3 x 3 x 3 block: one quad a side", [&] { box({0, 0, 0}, {2, 2, 2}); }, 54, 6},
        {"a 4 x 2 x 3 block", [&] { box({4, 4, 4}, {7, 5, 6}); }, 2 * (8 + 12 + 6), 6},
        {"a 2 x 2 x 2 block: squares of four stay single", [&] { box({0, 0, 0}, {1, 1, 1}); }, 24, 24},
        {"across a chunk edge: each chunk its own quads", [&] { box({14, 0, 0}, {17, 2, 2}); }, 66, 2 * 4 + 2},
        {"a 3 x 3 slab without a corner",
         [&] {
             box({0, 0, 0}, {2, 0, 1});
             box({0, 0, 2}, {1, 0, 2});
         },
         28, 2 * (1 + 2) + 12},
        {"the top middle another colour", topMiddle([](VoxelBatch::Cell& c) { c.color = {1, 0, 0, 1}; }), 54,
         9 + 5},
        {"the top middle shaded unevenly",
         topMiddle([](VoxelBatch::Cell& c) { c.ao[VoxelCube::kFaceVertices[VoxelCube::PosY][0]] = 208; }), 54,
         9 + 5},
        {"the top middle evenly darker",
         topMiddle([](VoxelBatch::Cell& c) {
             for (int v : VoxelCube::kFaceVertices[VoxelCube::PosY])
                 c.ao[static_cast<std::size_t>(v)] = 208;
         }),
         54, 9 + 5},
        // Still low: the faces beside it show, single.
        {"the top middle still growing", topMiddle([](VoxelBatch::Cell& c) { c.becomeCube(9.9f); }), 58,
         9 + 5 + 4},
        {"the top middle off the common grid", topMiddle([](VoxelBatch::Cell& c) { c.position.x += 0.25f; }), 54,
         9 + 5},
    };
    for (const Case& c : cases) {
        batch->clear();
        c.build();
        batch->prepare(10.0);
        EXPECT_EQ(batch->stats().cubeFaces, c.faces) << c.what;
        EXPECT_EQ(batch->stats().quads, c.quads) << c.what;
        // Without merging every face is its own quad.
        batch->setMergeFaces(false);
        batch->prepare(10.0);
        EXPECT_EQ(batch->stats().quads, c.faces) << c.what;
        batch->setMergeFaces(true);
    }
}

TEST_F(VoxelBatchTest, AFinishedGrowMergesItsFacesOnTheNextRebuild) {
    // A 3 x 3 slab whose middle cube grows from t = 1.
    for (int x = 0; x < 3; ++x)
        for (int z = 0; z < 3; ++z)
            batch->add(cube({x, 0, z}, x == 1 && z == 1 ? 1.0f : -1.f));
    batch->prepare(1.0);
    EXPECT_EQ(batch->stats().cubeFaces, 30 + 4) << "the growing cube is still low";
    EXPECT_EQ(batch->stats().quads, 34);
    batch->prepare(1.31);
    EXPECT_EQ(batch->stats().cubeFaces, 30);
    EXPECT_EQ(batch->stats().quads, 1 + 1 + 12) << "top and bottom merged, the sides are strips";
}

// Which face directions of a chunk can face an eye, with the plane points of
// its cubes in [0, 3] on every axis.
TEST(VoxelBatchFacing, OnlyDirectionsThatCanFaceTheEyeAreSent) {
    constexpr auto b = [](std::initializer_list<int> faces) {
        unsigned m = 0;
        for (int f : faces)
            m |= 1u << f;
        return static_cast<std::uint8_t>(m);
    };
    using C = VoxelCube;
    struct Case {
        const char* what;
        glm::vec3 eye;
        std::uint8_t faces;
    } cases[] = {
        {"far along +x, level with the middle", {50, 1.5f, 1.5f}, b({C::PosX, C::PosY, C::NegY, C::PosZ, C::NegZ})},
        {"above, beyond a corner", {-10, 20, -10}, b({C::NegX, C::PosY, C::NegZ})},
        {"below", {1.5f, -5, 1.5f}, b({C::PosX, C::NegX, C::PosZ, C::NegZ, C::NegY})},
        {"just above the lowest top a growing cube can have", {-10, 0.11f, -10}, b({C::NegX, C::PosY, C::NegZ, C::NegY})},
        {"level with the lowest top", {-10, 0.1f, -10}, b({C::NegX, C::NegZ, C::NegY})},
        {"inside the chunk", {1.5f, 1.5f, 1.5f}, 0x3F},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoxelBatch::facingDirections({0, 0, 0}, {3, 3, 3}, c.eye), c.faces) << c.what;
}

// --- Chunk bookkeeping ---

TEST_F(VoxelBatchTest, OnlyTheChunksAChangeTouchesAreRebuilt) {
    // A 40 x 2 x 40 slab: 3 x 1 x 3 chunks.
    for (int x = 0; x < 40; ++x)
        for (int z = 0; z < 40; ++z)
            for (int y = 0; y < 2; ++y)
                batch->add(cube({x, y, z}));
    EXPECT_EQ(batch->stats().chunks, 9);
    EXPECT_EQ(batch->prepare(0.0), 9);
    EXPECT_EQ(batch->stats().dirtyChunks, 0);
    EXPECT_EQ(batch->prepare(0.0), 0) << "nothing changed, nothing rebuilt";
    // Outer faces of the slab only: top and bottom 2 x 1600, sides 4 x 40 x 2.
    EXPECT_EQ(batch->stats().cubeFaces, 3200 + 320);

    struct Case {
        glm::ivec3 cell;
        int chunksRebuilt;
    } cases[] = {{{20, 1, 20}, 1}, {{16, 1, 20}, 2}, {{15, 0, 15}, 3}, {{16, 1, 16}, 3}};
    for (const Case& c : cases) {
        const VoxelBatch::Handle id = [&] {
            for (int i = 0; i < batch->size(); ++i)
                if (batch->cell(batch->handle(i)).grid == c.cell) return batch->handle(i);
            return VoxelBatch::Handle{};
        }();
        ASSERT_TRUE(batch->contains(id));
        VoxelBatch::Cell v = batch->cell(id);
        v.visible = false; // a hole: its neighbours show faces into it
        batch->update(id, v);
        EXPECT_EQ(batch->prepare(0.0), c.chunksRebuilt) << c.cell.x << "," << c.cell.y << "," << c.cell.z;
        v.visible = true;
        batch->update(id, v);
        batch->prepare(0.0);
        batch->prepare(0.0);
        EXPECT_EQ(batch->stats().cubeFaces, 3520);
    }

    // A new colour (occlusion, tint) touches only its own chunk.
    batch->edit(batch->handle(0), [](VoxelBatch::Cell& v) { v.ao.fill(160); });
    EXPECT_EQ(batch->stats().dirtyChunks, 1);
    EXPECT_EQ(batch->prepare(0.0), 1);
}

TEST_F(VoxelBatchTest, LazyRebuildsAreSpreadOverFrames) {
    // Three cubes growing together in three chunks, each beside an old one.
    for (int c = 0; c < 3; ++c) {
        batch->add(cube({c * 16, 0, 0}));
        batch->add(cube({c * 16 + 1, 0, 0}, 0.f));
    }
    batch->prepare(0.0);
    batch->lazyRebuildsPerFrame = 1;
    EXPECT_EQ(batch->prepare(0.5), 1);
    EXPECT_EQ(batch->stats().dirtyChunks, 2);
    EXPECT_EQ(batch->prepare(0.5), 1);
    EXPECT_EQ(batch->prepare(0.5), 1);
    EXPECT_EQ(batch->prepare(0.5), 0);
    EXPECT_EQ(batch->stats().cubeFaces, 3 * 10);
}

TEST_F(VoxelBatchTest, MovesKeepTheGridAndNegativePositionsGetTheirOwnChunks) {
    EXPECT_EQ(VoxelBatch::chunkOf({-1, 0, 16}), glm::ivec3(-1, 0, 1));
    EXPECT_EQ(VoxelBatch::chunkOf({15, -16, -17}), glm::ivec3(0, -1, -2));
    const VoxelBatch::Handle a = batch->add(cube({-1, 0, 0}));
    const VoxelBatch::Handle b = batch->add(cube({0, 0, 0}));
    batch->prepare(0.0);
    EXPECT_FALSE(batch->faceMask(b) & bit(VoxelCube::NegX));
    VoxelBatch::Cell moved = batch->cell(a);
    moved.grid = {5, 0, 0};
    batch->update(a, moved);
    batch->prepare(0.0);
    EXPECT_TRUE(batch->faceMask(b) & bit(VoxelCube::NegX));
    EXPECT_EQ(batch->faceMask(a), kAll);
    // The old place is free again.
    EXPECT_TRUE(batch->add(cube({-1, 0, 0})));
}

TEST_F(VoxelBatchTest, RefusesWhatItCannotDrawWithAnError) {
    Log::Capture log;
    const VoxelBatch::Handle first = batch->add(cube({2, 2, 2}));
    ASSERT_EQ(first.index, 0u);
    EXPECT_FALSE(batch->add(cube({2, 2, 2})));
    EXPECT_TRUE(log.contains(LogLevel::Error, "(2, 2, 2) already has a cell"));

    batch->update({7, batch->generation()}, cube({0, 0, 0}));
    EXPECT_TRUE(log.contains(LogLevel::Error, "no cell 7"));
    EXPECT_EQ(batch->size(), 1);

    // A move onto a taken position changes nothing at all.
    const VoxelBatch::Handle other = batch->add(cube({3, 3, 3}));
    batch->edit(other, [](VoxelBatch::Cell& c) {
        c.grid = {2, 2, 2};
        c.color = {1, 0, 0, 1};
    });
    EXPECT_TRUE(log.contains(LogLevel::Error, "cannot move cell 1 onto (2, 2, 2)"));
    EXPECT_EQ(batch->cell(other).grid, glm::ivec3(3, 3, 3));
    EXPECT_EQ(batch->cell(other).color, glm::vec4(1.f));
    batch->prepare(0.0);
    EXPECT_EQ(batch->faceMask(other), kAll);
    EXPECT_EQ(batch->faceMask(first), kAll);

    // Glyphs past the atlas show its last cell.
    VoxelBatch::Cell big = tile({5, 5, 5});
    big.glyph = 200;
    EXPECT_EQ(batch->cell(batch->add(big)).glyph, 63);
}

TEST_F(VoxelBatchTest, ClearDropsEverything) {
    for (int i = 0; i < 5; ++i)
        batch->add(cube({i * 20, 0, 0}, 0.f));
    batch->prepare(0.0);
    batch->clear();
    EXPECT_EQ(batch->size(), 0);
    EXPECT_EQ(batch->prepare(1.0), 0) << "no grow of a cleared cell comes back";
    const VoxelBatch::Stats s = batch->stats();
    EXPECT_EQ(s.chunks, 0);
    EXPECT_EQ(s.cubeFaces, 0);
    EXPECT_EQ(batch->add(cube({0, 0, 0})).index, 0u) << "slots start over";
}

// Handles of a cleared batch name nothing, even where a new cell took their
// slot: reading them is refused, editing them logs and changes nothing.
TEST_F(VoxelBatchTest, HandlesOfAClearedBatchGoStale) {
    const VoxelBatch::Handle old = batch->add(cube({1, 1, 1}));
    EXPECT_TRUE(batch->contains(old));
    EXPECT_FALSE(batch->contains(VoxelBatch::Handle{}));
    batch->clear();
    const VoxelBatch::Handle fresh = batch->add(tile({4, 4, 4}));
    EXPECT_EQ(fresh.index, old.index);
    EXPECT_NE(fresh, old);
    EXPECT_FALSE(batch->contains(old));
    Log::Capture log;
    batch->edit(old, [](VoxelBatch::Cell& c) { c.cube = true; });
    EXPECT_TRUE(log.contains(LogLevel::Error, "of a cleared batch"));
    EXPECT_FALSE(batch->cell(fresh).cube);
    EXPECT_EQ(batch->faceMask(old), 0);
}

// Each face is split along the diagonal its occlusion asks for, from the
// cell's factors, whenever they change; a tie keeps the split.
TEST_F(VoxelBatchTest, OcclusionPicksEachFacesSplit) {
    const VoxelBatch::Handle h = batch->add(cube({0, 0, 0}));
    EXPECT_EQ(batch->split(h), 0) << "open: every face as in the default order";
    // The +z face (0, 2, 3, 0, 3, 1) darkened at vertex 0: the other diagonal.
    batch->edit(h, [](VoxelBatch::Cell& c) { c.ao[0] = 161; });
    EXPECT_EQ(batch->split(h), bit(VoxelCube::PosZ));
    // Every vertex alike: a tie, the split stays.
    batch->edit(h, [](VoxelBatch::Cell& c) { c.ao.fill(161); });
    EXPECT_EQ(batch->split(h), bit(VoxelCube::PosZ));
    batch->edit(h, [](VoxelBatch::Cell& c) { c.ao = VoxelBatch::Cell::filledAo(); });
    EXPECT_EQ(batch->split(h), bit(VoxelCube::PosZ)) << "all open is a tie too";
    batch->edit(h, [](VoxelBatch::Cell& c) { c.ao[1] = 161; });
    EXPECT_EQ(batch->split(h), 0) << "dark across the other diagonal: back";
    // A cell added with its factors starts split for them.
    VoxelBatch::Cell shaded = cube({2, 0, 0});
    shaded.ao[4] = 161; // the +y face is fanned from vertex 4 across to vertex 9
    EXPECT_EQ(batch->split(batch->add(shaded)), bit(VoxelCube::PosY));
}

// The numbers stand upright for the camera: the turn whose up axis points
// most nearly up on the screen, changing only once another is clearly better.
TEST(VoxelBatchLook, GlyphTurnFollowsTheCameraAQuarterTurnAtATime) {
    auto up = [](float degrees) { // camera up, turned about the cells' vertical
        const float a = glm::radians(degrees);
        return glm::vec3(std::sin(a) * 0.34f, 0.94f, std::cos(a) * 0.34f);
    };
    const struct {
        float degrees;
        int current, turn;
    } rows[] = {
        {0.f, 0, 0},    {30.f, 0, 0},  {44.f, 0, 0},  {48.f, 0, 0}, // within 5° past halfway: kept
        {55.f, 0, 1},   {90.f, 0, 1},  {44.f, 1, 1},  {35.f, 1, 0}, // and back
        {180.f, 0, 2},  {270.f, 2, 3}, {-90.f, 0, 3}, {200.f, 3, 2},
        {300.f, -1, 3}, // no turn yet: the best one
    };
    for (const auto& r : rows)
        EXPECT_EQ(VoxelBatch::glyphTurnFor(up(r.degrees), r.current), r.turn)
            << r.degrees << "° from turn " << r.current;
    // Looking along the tiles' plane, no turn is up: the current one stays.
    EXPECT_EQ(VoxelBatch::glyphTurnFor({0.f, 1.f, 0.f}, 2), 2);
}

// Nothing draws a headless run's batch: its frames still end the animations
// that are over, so their lists stay as short as in a drawn one.
TEST(VoxelBatchFrames, AnimationsEndWithoutDrawing) {
    Engine e = Engine::forTests();
    Runtime& rt = e.runtime;
    VoxelBatch* batch = rt.scene.createObject("shapes")->addComponent<VoxelBatch>();
    VoxelBatch::Cell tile;
    tile.burst = true;
    const VoxelBatch::Handle h = batch->add(tile);
    rt.runFrame();
    batch->edit(h, [&](VoxelBatch::Cell& c) { c.becomeCube(static_cast<float>(batch->time())); });
    EXPECT_EQ(batch->stats().bursts, 1);
    const double end = rt.clock.time() + VoxelLook::kBurstSeconds + 0.05;
    while (rt.clock.time() < end)
        rt.runFrame();
    EXPECT_EQ(batch->stats().bursts, 0);
}

// --- Look and animation ---

TEST(VoxelBatchAnimation, GrowAndBurstFollowTheirEasings) {
    const struct {
        double now;
        float grow, burstScale, burstAlpha;
    } rows[] = {
        {-1.0, 0.1f, 1.f, 1.f},
        {0.0, 0.1f, 1.f, 1.f},
        {0.15, 0.1f + 0.9f * evaluate(Ease::OutCubic, 0.5f), 1.f + evaluate(Ease::OutQuad, 0.3f),
         1.f - evaluate(Ease::OutSine, 0.3f)},
        {0.25, 0.1f + 0.9f * evaluate(Ease::OutCubic, 0.25f / 0.3f), 1.75f,
         1.f - std::sin(0.25f * 3.14159265f)},
        {0.3, 1.f, 1.84f, 1.f - evaluate(Ease::OutSine, 0.6f)},
        {0.5, 1.f, 2.f, 0.f},
        {9.0, 1.f, 2.f, 0.f},
    };
    for (const auto& r : rows) {
        EXPECT_NEAR(VoxelLook::growScale(0.f, r.now), r.grow, 1e-5) << r.now;
        EXPECT_NEAR(VoxelLook::burstScale(0.f, r.now), r.burstScale, 1e-5) << r.now;
        EXPECT_NEAR(VoxelLook::burstAlpha(0.f, r.now), r.burstAlpha, 1e-5) << r.now;
    }
    EXPECT_EQ(VoxelLook::growScale(-1.f, 0.0), 1.f) << "no grow: full height";
    EXPECT_NEAR(VoxelLook::growScale(0.15f, 0.3), 0.1f + 0.9f * 0.875f, 1e-5) << "out-cubic at half time";
}

TEST(VoxelBatchAnimation, TilesFadeTowardTheirColourWithDistance) {
    Scene scene;
    auto* b = scene.createObject("shapes")->addComponent<VoxelBatch>();
    const struct {
        float distance, fade;
    } rows[] = {{0.f, 0.f}, {70.f, 0.f}, {110.f, 0.5f}, {130.f, 0.84375f}, {150.f, 1.f}, {300.f, 1.f}};
    for (const auto& r : rows) {
        b->cameraDistance = r.distance;
        EXPECT_NEAR(b->fadeAmount(), r.fade, 1e-5) << r.distance;
    }
    b->fadeStart = b->fadeEnd = 100.f; // a hard switch
    b->cameraDistance = 99.f;
    EXPECT_EQ(b->fadeAmount(), 0.f);
    b->cameraDistance = 100.f;
    EXPECT_EQ(b->fadeAmount(), 1.f);
}

} // namespace
