// The colouring rules on their own, with no scene: building and restoring a
// model, what a coloured tile, a batch and the last tile of a layer or of the
// model lead to, the selection, and saving.

#include "game/coloring/ColoringSession.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Scene.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/runtime/Engine.hpp"
#include "game/coloring/ColoringTestModels.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vb {
namespace {

using M = ColoringTestModels;
using Step = ColoringSession::Step;

// A session on a record the test keeps, in a test engine whose key-value
// store takes the saves.
struct Session {
    Engine e = Engine::forTests();
    KeyValueStore* const store = &e.store();
    Shape record;
    Scene scene; // its `shapes` object carries the voxel batch the cells live in
    ColoringSession s;

    explicit Session(Shape r, bool everything = false) : record(std::move(r)) {
        record.ShapeID = "7";
        s.cells().bind(scene.createObject("shapes")->addComponent<VoxelBatch>());
        s.begin(record, everything);
        while (s.buildSome()) {
        }
        s.play();
    }
    ~Session() { s.clear(); }
    // The first number of the layer being coloured, as the strip selects it.
    void selectFirst() { s.select(s.currlayerAllColorNumbers().front()); }
    void colourLayer(int layer) {
        for (const ShapeDescription& c : std::vector<ShapeDescription>(s.currfilledLayers().at(static_cast<std::size_t>(layer))))
            if (!c.isFilled()) s.colorOneCube(c);
    }
    std::optional<Shape> saved() {
        const std::string text = store->getString(record.saveKey());
        if (text.empty()) return std::nullopt;
        std::string error;
        return Shape::fromJson(text, "saved", error);
    }
};

std::vector<ShapeType> typesOf(const std::vector<ShapeDescription>& layer) {
    std::vector<ShapeType> out;
    for (const ShapeDescription& c : layer) out.push_back(c.shapeTypeValue());
    return out;
}

TEST(ColoringSession, BuildsStepByStepAndRestoresTheLayerBeingColouredFromTheRecordsOwnMap) {
    Shape r = M::layers({{0, 1, 1, 0}, {1}});
    r.lastLayerStatus = {{0, true}, {1, false}, {3, true}};
    Session t(r);
    ColoringSession& s = t.s;
    // A false entry is a tile, like a missing one.
    EXPECT_EQ(typesOf(s.currfilledLayers()[0]),
              (std::vector<ShapeType>{ShapeType::CUBE, ShapeType::TILE, ShapeType::TILE, ShapeType::CUBE}));
    EXPECT_EQ(s.currlayerAllColorNumbers(), (std::vector<int>{1, 1}));
    EXPECT_EQ(s.allColorNum(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(s.currfilledLayers().size(), 1u) << "nothing above the layer being coloured";
    // Colouring writes straight into the record's map.
    EXPECT_EQ(&s.currLayerStatus(), &t.record.lastLayerStatus);
    s.colorOneCube(s.tileAt(2, 0, 0));
    EXPECT_EQ(t.record.lastLayerStatus, (std::map<int, bool>{{0, true}, {1, false}, {2, true}, {3, true}}));

    // A layer of 250 voxels stops before voxels 100 and 200; the cells come
    // up hidden and show together at play().
    Shape big = M::layers({std::vector<int>(250, 0), {0}});
    Scene scene;
    ColoringSession b;
    b.cells().bind(scene.createObject("shapes")->addComponent<VoxelBatch>());
    b.begin(big, false);
    std::vector<std::size_t> perStep;
    bool more = true;
    while (more) {
        more = b.buildSome();
        perStep.push_back(b.cells().size());
    }
    EXPECT_EQ(perStep, (std::vector<std::size_t>{100, 200, 250}));
    EXPECT_FALSE(b.cells().cell(0).visible());
    b.play();
    EXPECT_TRUE(b.cells().cell(249).visible());

    // The debug switch builds every layer as cubes: the model is finished.
    Session all(M::layers({{0, 1}, {1}, {0}}), /*everything=*/true);
    EXPECT_EQ(all.s.currfilledLayers().size(), 3u);
    EXPECT_TRUE(all.s.finished());
    EXPECT_TRUE(all.s.currlayerAllColorNumbers().empty());
}

TEST(ColoringSession, TheLastTileOfALayerBuildsTheNextLayerWithVoxels) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> layers;
        int next;
        std::size_t built;
    };
    const Case cases[] = {
        {"next layer has voxels", {{0, 1}, {1}, {0, 1}, {1, 0, 0}, {0}}, 3, 4},
        {"next layer is empty", {{0, 1}, {1}, {0, 1}, {}, {1, 0, 0}}, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session t(M::layers(c.layers));
        ColoringSession& s = t.s;
        t.selectFirst();
        ASSERT_EQ(s.currSelectColorNumber(), 0);
        for (int l = 0; l < 3; ++l) t.colourLayer(l);
        EXPECT_EQ(s.CurrLayerIndex(), c.next);
        ASSERT_EQ(s.currfilledLayers().size(), c.built);
        if (c.next == 4) {
            EXPECT_TRUE(s.currfilledLayers()[3].empty());
        }
        EXPECT_TRUE(s.currLayerStatus().empty());
        EXPECT_TRUE(s.record()->lastLayerStatus.empty());
        EXPECT_EQ(s.currlayerAllColorNumbers(), (std::vector<int>{1, 0, 0}));
        // The highlight moved to the new layer's tiles of the selected number.
        const std::vector<ShapeDescription>& layer = s.currfilledLayers().back();
        ASSERT_EQ(layer.size(), 3u);
        EXPECT_FALSE(layer[0].tileSelected());
        EXPECT_TRUE(layer[1].tileSelected());
        EXPECT_TRUE(layer[2].tileSelected());
        EXPECT_EQ(s.currSelectedColorShapes(), (std::vector<ShapeDescription>{layer[1], layer[2]}));
        for (const ShapeDescription& cell : layer) EXPECT_TRUE(cell.visible() && cell.needEff());
        // Positions in the new layer restart at 0.
        s.colorOneCube(layer[2]);
        EXPECT_EQ(s.currLayerStatus(), (std::map<int, bool>{{2, true}}));
    }
}

TEST(ColoringSession, WhatATileOrABatchLeadsTo) {
    // Layer 0: six 0s; layer 1: two 1s.
    Session t(M::layers({{0, 0, 0, 0, 0, 0}, {1, 1}}));
    ColoringSession& s = t.s;
    const std::vector<ShapeDescription> tiles = s.currfilledLayers()[0];
    EXPECT_EQ(s.colorOneCube(tiles[0]), Step::None);
    EXPECT_EQ(s.colouredCount(), 1);
    // The rest as one batch: counted and recorded, the layer stepped once, after it.
    for (std::size_t i = 1; i < tiles.size(); ++i) s.colorOneCubeJust(tiles[i]);
    EXPECT_EQ(s.colouredCount(), 6);
    EXPECT_EQ(s.currLayerStatus().size(), 6u);
    EXPECT_EQ(s.CurrLayerIndex(), 0);
    EXPECT_EQ(s.currfilledLayers().size(), 1u);
    EXPECT_EQ(s.afterAllCubesColored(), Step::LayerRaised);
    EXPECT_EQ(s.CurrLayerIndex(), 1);
    EXPECT_TRUE(s.currLayerStatus().empty());
    EXPECT_FALSE(s.colorLeft(0));
    EXPECT_TRUE(s.colorLeft(1));

    // The last tile of the top layer finishes the model.
    EXPECT_EQ(s.colorOneCube(s.tileAt(0, 1, 0)), Step::None);
    EXPECT_EQ(s.colorOneCube(s.tileAt(1, 1, 0)), Step::Finished);
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(s.CurrLayerIndex(), 2);
    EXPECT_TRUE(s.checkIsAllColored());
    EXPECT_TRUE(s.allColorNum().empty());
    // A number that is no longer left leaves the list as it is.
    s.paintCell(s.currfilledLayers()[1][0]);
    EXPECT_TRUE(s.allColorNum().empty());
    EXPECT_EQ(s.colouredCount(), 8);
    s.saveFinished();
    const std::optional<Shape> saved = t.saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->FinishedLayerID, 2);
    EXPECT_EQ(saved->FinishedCount, 8);
    // From here on the session works on its own map.
    EXPECT_NE(&s.currLayerStatus(), &t.record.lastLayerStatus);
}

TEST(ColoringSession, ColouringRefreshesTheShadingOfTheCubesBelow) {
    // Layer 0: x = 0, 1; layer 1: x = 0, 1.
    Session t(M::model(2, 2, 1, {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}}, 1));
    ColoringSession& s = t.s;
    s.colorOneCube(s.tileAt(0, 0, 0));
    const ShapeDescription lower = s.cells().cubeAt({0, 0, 0});
    // Vertex 8 is on the top face towards +x: (1, 1, 0) sits beside its corner.
    EXPECT_FLOAT_EQ(lower.aoFactor(8), 1.f);
    s.colorOneCube(s.tileAt(1, 0, 0));
    ASSERT_EQ(s.CurrLayerIndex(), 1);
    s.colorOneCube(s.tileAt(1, 1, 0));
    EXPECT_FLOAT_EQ(lower.aoFactor(8), 0.87f);
    EXPECT_TRUE(s.cells().cubeAt({1, 1, 0}).isFilled());
}

TEST(ColoringSession, TheMiddleOfALayerIsTheNegatedCentreOfItsCells) {
    Scene scene;
    CellStore store;
    store.bind(scene.createObject("shapes")->addComponent<VoxelBatch>());
    std::vector<ShapeDescription> layer;
    for (glm::vec3 p : {glm::vec3(-3, 0, 4), glm::vec3(2, 0, -1), glm::vec3(0, 0, 0)}) {
        Point voxel;
        voxel.pos = p;
        layer.push_back(store.create(voxel, ShapeType::TILE, true));
    }
    using L = ColoringSession::Layers;
    EXPECT_EQ(ColoringSession::getCurrLayerMiddlePoint(L{{}, layer}), glm::vec3(0.5f, 0, -1.5f));
    EXPECT_EQ(ColoringSession::getCurrLayerMiddlePoint(L{layer, {}}), glm::vec3(0.f));
    EXPECT_EQ(ColoringSession::getCurrLayerMiddlePoint(L{}), glm::vec3(0.f));
}

TEST(ColoringSession, LayerQuestionsOutsideTheBuiltLayersAreLoggedFaults) {
    Session t(M::layers({{0, 1}, {1}}));
    ColoringSession& s = t.s;
    Log::Capture log;
    EXPECT_TRUE(s.CheckLayerDone(5));
    EXPECT_TRUE(log.contains(LogLevel::Error, "layer id is out all layer count!"));
    s.fillNextLayer(9);
    EXPECT_TRUE(log.contains(LogLevel::Error, "index out range, check the logic bug"));
    EXPECT_EQ(s.currfilledLayers().size(), 1u);
    EXPECT_FALSE(s.checkSuccess(1));
    EXPECT_TRUE(s.checkSuccess(2));
}

TEST(ColoringSession, EmptyTopLayersLowerTheHeightAndASaveKeepsIt) {
    Session t(M::layers({{0, 1}, {1}, {}, {}}));
    ColoringSession& s = t.s;
    EXPECT_EQ(s.record()->Size.y, 2);
    EXPECT_EQ(s.allLayers().size(), 4u);
    s.colorOneCube(s.tileAt(0, 0, 0));
    EXPECT_TRUE(s.save());
    const std::optional<Shape> saved = t.saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Size.y, 2);
    EXPECT_EQ(saved->Points.sizeY(), 4);
    EXPECT_EQ(saved->lastLayerStatus, (std::map<int, bool>{{0, true}}));
    EXPECT_EQ(saved->FinishedCount, 1);
    // Clearing the session after the save leaves the saved progress alone.
    s.clear();
    EXPECT_EQ(t.record.lastLayerStatus, (std::map<int, bool>{{0, true}}));
}

TEST(ColoringSession, ThePlayerMaySwitchToANumberThatIsLeftAndDuringTheTutorialOnlyWhenTheLayerHasNoneSelected) {
    // Layer 0: 0 1 0; layer 1: 2; number 3 occurs nowhere.
    Session t(M::layers({{0, 1, 0}, {2}}, 4));
    ColoringSession& s = t.s;
    t.selectFirst();
    struct Case {
        int n;
        bool tutorial;
        bool allowed;
    };
    const Case cases[] = {
        {0, false, false}, // the selected one
        {3, false, false}, // occurs nowhere
        {1, false, true},
        {2, false, true},  // left in the model, though not in this layer
        {1, true, false},  // the tutorial: tiles of 0 are left in the layer
    };
    for (const Case& c : cases) EXPECT_EQ(s.canSelect(c.n, c.tutorial), c.allowed) << c.n << " " << c.tutorial;
    s.colorOneCube(s.tileAt(0, 0, 0));
    s.colorOneCube(s.tileAt(2, 0, 0));
    EXPECT_TRUE(s.canSelect(1, true)) << "no 0 is left in the layer";
    s.select(1);
    EXPECT_EQ(s.currSelectColorNumber(), 1);
    EXPECT_TRUE(s.tileAt(1, 0, 0).tileSelected());

    // A prop lights every tile and its end leaves nothing selected.
    s.lightAllTiles(true);
    s.endPropSelection();
    EXPECT_EQ(s.currSelectColorNumber(), -1);
    EXPECT_FALSE(s.tileAt(1, 0, 0).tileSelected());
}

TEST(ColoringSession, AnArmedBombOutlivesTheModelAndTheColouringPropDoesNot) {
    Session t(M::layers({{0, 1}}));
    ColoringSession& s = t.s;
    s.propClicked_Bomb(true);
    s.propClicked_Coloring(true);
    s.clear();
    EXPECT_TRUE(s.propClicked_Bomb());
    EXPECT_FALSE(s.propClicked_Coloring());
    EXPECT_TRUE(s.currfilledLayers().empty());
    EXPECT_EQ(s.cells().size(), 0u);
    EXPECT_EQ(s.offset(), glm::vec3(0.f));
    EXPECT_EQ(s.record(), &t.record) << "the record stays until another is begun";
    // A layer raised while the colouring prop runs comes up lit.
    Session p(M::layers({{0}, {1, 0}}));
    p.s.propClicked_Coloring(true);
    p.s.colorOneCube(p.s.tileAt(0, 0, 0));
    for (const ShapeDescription& c : p.s.currfilledLayers().back()) EXPECT_TRUE(c.tileSelected());
}

} // namespace
} // namespace vb
