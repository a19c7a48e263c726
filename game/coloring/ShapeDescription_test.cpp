#include "game/coloring/ShapeDescription.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Clock.hpp"
#include "engine/runtime/Engine.hpp"
#include "game/coloring/CellStore.hpp"
#include "game/coloring/VertexAOUtils.hpp"
#include "game/model/Point.hpp"

#include <gtest/gtest.h>

using namespace vb;

namespace {

struct ShapeDescriptionTest : ::testing::Test {
    ShapeDescriptionTest() {
        store.offset = {5.5f, 0.f, 2.5f};
        point.pos = {7, 3, 1};
        point.color = {0.2f, 0.4f, 0.6f, 0.8f};
        point.number = 4;
        for (int i = 0; i < 5; ++i)
            clock.beginFrame(); // a start time other than 0
    }
    Engine e = Engine::forTests();
    Clock& clock = e.runtime.clock;
    CellStore store;
    Point point;
};

} // namespace

TEST_F(ShapeDescriptionTest, SetDataBindsTheVoxel) {
    point.vertexColors.assign(24, glm::vec4(0.2f, 0.4f, 0.6f, 1.f));
    point.vertexColors[5].a = 0.63f;
    ShapeDescription& c = store.create();
    c.SetData(point, ShapeType::TILE, true, 3);
    EXPECT_EQ(c.point(), &point);
    EXPECT_EQ(c.pos(), glm::vec3(1.5f, 3.f, -1.5f));
    EXPECT_EQ(c.color(), point.color);
    EXPECT_EQ(c.number(), 4);
    EXPECT_EQ(c.currLayerIndex(), 3);
    EXPECT_TRUE(c.needEff());
    EXPECT_EQ(c.shapeTypeValue(), ShapeType::TILE);
    EXPECT_FALSE(c.isFilled());
    EXPECT_TRUE(c.tileShown());
    EXPECT_FALSE(c.cubeShown());
    const auto colors = c.vertexAOColors();
    EXPECT_EQ(colors[5], glm::vec4(0.2f, 0.4f, 0.6f, 0.63f));
    EXPECT_EQ(colors[6], glm::vec4(0.2f, 0.4f, 0.6f, 1.f));

    // The set-up leaves a point's vertex colours empty: every corner is open.
    Point bare = point;
    bare.vertexColors.clear();
    ShapeDescription& d = store.create();
    d.SetData(bare, ShapeType::CUBE, false, 3);
    for (int v = 0; v < 24; ++v)
        EXPECT_EQ(d.aoFactor(v), 1.f);
    EXPECT_TRUE(d.isFilled());
    EXPECT_FALSE(d.tileShown());
    EXPECT_TRUE(d.cubeShown());
}

TEST_F(ShapeDescriptionTest, DirectSetDataKeepsThePositionAsGiven) {
    ShapeDescription& c = store.create();
    c.SetData({1.f, 2.f, 3.f}, {1, 0, 0, 1}, std::vector<glm::vec4>(24, glm::vec4(1, 0, 0, 0.82f)),
              ShapeType::CUBE, 9, 2, false);
    EXPECT_EQ(c.pos(), glm::vec3(1.f, 2.f, 3.f));
    EXPECT_EQ(c.point(), nullptr);
    EXPECT_EQ(c.number(), 9);
    EXPECT_EQ(c.aoFactor(23), 0.82f);
    // Without a voxel there is no grid position to shade from.
    Log::Capture log;
    c.UpdateAOColor();
    EXPECT_EQ(log.count(LogLevel::Error), 1u);
    EXPECT_EQ(c.aoFactor(23), 0.82f);
}

TEST_F(ShapeDescriptionTest, TileGlyphOffsets) {
    struct Case {
        int number;
        glm::vec2 offset;
    } cases[] = {
        {0, {0.125f, 0.f}}, // glyph "1"
        {6, {0.875f, 0.f}}, // the last glyph of the first row
        {7, {0.f, 0.125f}}, // glyph 8 starts the second row
        {14, {0.875f, 0.125f}}, {62, {0.875f, 0.875f}},
    };
    for (const Case& k : cases) {
        point.number = k.number;
        ShapeDescription& c = store.create();
        c.SetData(point, ShapeType::TILE, true, 0);
        EXPECT_EQ(c.tileTextureOffset(), k.offset) << "number " << k.number;
    }
}

TEST_F(ShapeDescriptionTest, TileTint) {
    store.selectColor = {1.f, 0.8f, 0.2f, 1.f};
    ShapeDescription& c = store.create();
    c.SetData(point, ShapeType::TILE, true, 0);
    c.changeTileColor(true);
    EXPECT_EQ(c.tileColor(), glm::vec4(1.f, 0.8f, 0.2f, 1.f));
    c.changeTileColor(false);
    EXPECT_EQ(c.tileColor(), glm::vec4(0.95f, 0.95f, 0.95f, 0.95f));
}

TEST_F(ShapeDescriptionTest, GrowAndBurst) {
    ShapeDescription& c = store.create();
    c.SetData(point, ShapeType::TILE, true, 0);
    EXPECT_EQ(c.displayPosition(), c.pos());
    c.setShapeType(ShapeType::CUBE);
    EXPECT_EQ(c.cubeStartTime(), clock.time());
    EXPECT_GT(c.cubeStartTime(), 0.0);
    EXPECT_EQ(c.displayPosition(), c.pos() + glm::vec3(0.f, 0.5f, 0.f));
    EXPECT_FALSE(c.tileShown());

    struct Case {
        double t;
        float scaleY; // 0.1 + 0.9 (1 - (1 - t/0.3)^3)
        bool burst;
        float burstScale; // 1 + (1 - (1 - t/0.5)^2)
        float burstAlpha; // 0.8 (1 - sin(t/0.5 · π/2))
    } cases[] = {
        {0.0, 0.1f, true, 1.f, 0.8f},
        {0.15, 0.8875f, true, 1.51f, 0.4368076f},
        {0.3, 1.f, true, 1.84f, 0.1527864f},
        {0.5, 1.f, false, 2.f, 0.f},
    };
    for (const Case& k : cases) {
        const double now = c.cubeStartTime() + k.t;
        EXPECT_EQ(c.cubeScale(now).x, 1.f);
        EXPECT_NEAR(c.cubeScale(now).y, k.scaleY, 1e-5) << k.t;
        EXPECT_EQ(c.burstVisible(now), k.burst) << k.t;
        EXPECT_NEAR(c.burstScale(now).x, k.burstScale, 1e-5) << k.t;
        const glm::vec4 col = c.burstColor(now);
        EXPECT_EQ(glm::vec3(col), glm::vec3(0.2f, 0.4f, 0.6f)) << k.t;
        EXPECT_NEAR(col.a, k.burstAlpha, 1e-5) << k.t;
    }
}

TEST_F(ShapeDescriptionTest, CubeWithoutEffectGrowsWithoutABurst) {
    ShapeDescription& c = store.create();
    c.SetData(point, ShapeType::CUBE, false, 0);
    EXPECT_TRUE(c.cubeShown());
    EXPECT_FALSE(c.effShown());
    EXPECT_NEAR(c.cubeScale(c.cubeStartTime() + 0.15).y, 0.8875f, 1e-5);
    for (double t : {0.0, 0.15, 0.3})
        EXPECT_FALSE(c.burstVisible(c.cubeStartTime() + t));
}

TEST_F(ShapeDescriptionTest, InvalidTypeLogsAndChangesNothing) {
    ShapeDescription& c = store.create();
    c.SetData(point, ShapeType::TILE, true, 0);
    store.takeDirty();
    Log::Capture log;
    c.setShapeType(static_cast<ShapeType>(2));
    EXPECT_TRUE(log.contains(LogLevel::Error, "invalid shape type, please check the validity"));
    EXPECT_EQ(log.count(LogLevel::Error), 1u);
    EXPECT_EQ(c.shapeTypeValue(), ShapeType::TILE);
    EXPECT_TRUE(c.tileShown());
    EXPECT_FALSE(c.cubeShown());
    EXPECT_FALSE(c.dirty());
}

TEST_F(ShapeDescriptionTest, ChangesMarkTheCellDirtyOnce) {
    store.paintedShape.reset({10, 10, 10});
    ShapeDescription& c = store.create();
    c.SetData(point, ShapeType::TILE, true, 0);
    struct Case {
        const char* name;
        void (*change)(ShapeDescription&);
    } cases[] = {
        {"tint", [](ShapeDescription& s) { s.changeTileColor(true); }},
        {"type", [](ShapeDescription& s) { s.setShapeType(ShapeType::CUBE); }},
        {"occlusion", [](ShapeDescription& s) { s.UpdateAOColor(); }},
        {"shown", [](ShapeDescription& s) { s.setVisible(true); }},
        {"cube tint", [](ShapeDescription& s) { s.setCubeTinted(true); }},
    };
    for (const Case& k : cases) {
        store.takeDirty();
        k.change(c);
        k.change(c);
        EXPECT_TRUE(c.dirty()) << k.name;
        EXPECT_EQ(store.takeDirty(), std::vector<ShapeDescription*>{&c}) << k.name;
        EXPECT_FALSE(c.dirty()) << k.name;
    }
}
