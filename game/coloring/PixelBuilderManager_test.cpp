// The colouring controller's life cycle: entering, the set-up, leaving,
// quitting, and models that cannot be built.

#include "game/coloring/PixelBuilderManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/ui/Text.hpp"
#include "game/coloring/ColorPinController.hpp"
#include "game/coloring/ColoringTestWorld.hpp"
#include "game/common/MusicController.hpp"
#include "game/coloring/PlayPanel.hpp"
#include "game/pages/StoryPageManager.hpp"
#include "game/pages/StoryPageTestWorld.hpp"
#include "game/pages/SwitchPagesManager.hpp"
#include "game/pages/TipsManager.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

namespace vb {
namespace {

using json = nlohmann::json;
using W = ColoringTestWorld;

// Reduces a layer to its shape types in cell order, so that a test can compare a whole layer with
// one expected vector.
std::vector<ShapeType> typesOf(const std::vector<ShapeDescription>& layer) {
    std::vector<ShapeType> out;
    for (const ShapeDescription& c : layer) out.push_back(c.shapeTypeValue());
    return out;
}

// The 1e-4 tolerance applies to each component separately, so rounding in the transforms doesn't
// fail a test, but a single component that is off does.
bool near(glm::vec3 a, glm::vec3 b) {
    return glm::all(glm::epsilonEqual(a, b, 1e-4f));
}

// Five layers of 3, 3, 3, 2 and 3 voxels along x (14 in all).
Shape fiveLayers() {
    // Each inner list is one layer, and its entries are the colour numbers along x. Numbers 0 to 2
    // occur, which gives the three colour pins expected below. The set-up test also counts on the
    // first three layers holding three voxels each.
    return W::layers({{0, 1, 0}, {1, 1, 2}, {0, 2, 2}, {1, 0}, {2, 2, 0}});
}

// Finished layers come back as cubes and the one after them as tiles. So n finished layers build n
// + 1 layers, or just five once the model is done. The cases run the same checks at the start, in
// the middle and at the end of a model.
TEST(PixelBuilderManagerSetup, BuildsUpToTheLayerBeingColouredAndPlacesTheModel) {
    struct Case {
        const char* name;
        int finishedLayers;
        std::size_t builtLayers;
        std::vector<int> layerNumbers; // currlayerAllColorNumbers
        int selected;
        const char* progress;
        bool finished;
        glm::vec3 middle;
        glm::vec3 rotateFlage;
        float lowered;
    };
    // In the half done row, three layers of 3 voxels give 9/14. The fourth layer has only x 0 and
    // 1, which lie at -1 and 0 once the model is centred on x 1. Their middle is -0.5, so the
    // shapes move by +0.5. The model also sinks half a unit per finished layer: 3 give -1.5 and 5
    // give -2.5.
    const Case cases[] = {
        {"fresh", 0, 1, {0, 1, 0}, 0, "0/14", false, {0, 0, 0}, {0, 1, 0}, 0.f},
        {"half done", 3, 4, {1, 0}, 1, "9/14", false, {0.5f, 0, 0}, {0, 1, 0}, -1.5f},
        {"finished", 5, 5, {}, -1, "14/14", true, {0, 0, 0}, {0, 3, 0}, -2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        W w;
        Shape s = fiveLayers();
        // A count of finished layers is also the index of the next one: with 3 finished, layer 3
        // is being coloured.
        s.FinishedLayerID = c.finishedLayers;
        w.putStory(0, s);
        w.enterStory(0);
        PixelBuilderManager& g = w.game();
        ASSERT_TRUE(g.modelOpen());
        ASSERT_EQ(g.session().currfilledLayers().size(), c.builtLayers);
        for (std::size_t l = 0; l < c.builtLayers; ++l) {
            // In the finished case the count is 5 while l stops at 4, so no layer matches and
            // cubes are expected throughout.
            const bool tiles = static_cast<int>(l) == c.finishedLayers;
            for (const ShapeDescription& cell : g.session().currfilledLayers()[l]) {
                EXPECT_EQ(cell.shapeTypeValue(), tiles ? ShapeType::TILE : ShapeType::CUBE) << "layer " << l;
                EXPECT_EQ(cell.needEff(), tiles); // restored cubes grow without the burst
                EXPECT_TRUE(cell.visible());
            }
        }
        EXPECT_EQ(g.session().currlayerAllColorNumbers(), c.layerNumbers);
        EXPECT_EQ(g.session().CurrLayerIndex(), c.finishedLayers);
        EXPECT_EQ(g.session().currSelectColorNumber(), c.selected);
        // The numbers of the voxels still to colour: 14 - 0 = 14 when fresh, 14 - 9 = 5 when half
        // done, 0 when finished. The factor 3 holds just for the first three layers, hence the
        // min.
        EXPECT_EQ(static_cast<int>(g.session().allColorNum().size()), 14 - (c.finished ? 14 : 3 * std::min(c.finishedLayers, 3)));
        EXPECT_EQ(w.rt->scene.find("canvas/play panel/progressDesp")->getComponent<Text>()->text, c.progress);
        EXPECT_EQ(g.session().finished(), c.finished);
        EXPECT_TRUE(near(g.modelMiddlePoint(), c.middle));
        EXPECT_TRUE(near(g.scene().shapes->localPosition(), c.middle));
        EXPECT_TRUE(near(g.scene().rotateFlage->localPosition(), c.rotateFlage));
        EXPECT_TRUE(near(g.scene().shapeParentTrans->localPosition(), {0, c.lowered, 0}));
        // The camera data's tilt and turn: rx 20 and ry 330 by default.
        EXPECT_TRUE(near(g.scene().rotateFlage->localEulerAngles(), {340, 0, 0}));
        // Both angles are the camera data's negated and read back between 0 and 360: -20 becomes
        // 340 and -330 becomes 30.
        EXPECT_NEAR(g.scene().shapeParentTrans->localEulerAngles().y, 30.f, 1e-3f);
        EXPECT_TRUE(g.gestureHandlersRegistered());
        EXPECT_EQ(g.colorPins().size(), 3u);
        EXPECT_TRUE(w.rt->scene.find("canvas/play panel")->activeSelf());
    }
}

// Frames are stepped by hand here to catch the build half way. Cells arrive in batches of 100, and
// the last reading repeats 250 because the cells then exist but the set-up is still waiting. Until
// it ends, the cells stay invisible and the gestures unregistered.
TEST(PixelBuilderManagerSetup, ALayerOf250VoxelsIsBuiltOverThreeFrames) {
    W w;
    w.putStory(0, W::layers({std::vector<int>(250, 0)}));
    w.game().GoToLevel(0, "normal");
    // Read before a frame has run: the first batch is already built when GoToLevel returns.
    std::vector<std::size_t> perFrame{w.game().session().cells().size()};
    for (int i = 0; i < 3; ++i) {
        w.frames(1);
        perFrame.push_back(w.game().session().cells().size());
    }
    EXPECT_EQ(perFrame, (std::vector<std::size_t>{100, 200, 250, 250}));
    EXPECT_TRUE(w.game().building());
    EXPECT_FALSE(w.game().session().cells().cell(0).visible()); // shown together after the 0.1 s wait
    EXPECT_FALSE(w.game().gestureHandlersRegistered());
    w.settle();
    EXPECT_TRUE(w.game().session().cells().cell(249).visible());
    EXPECT_TRUE(w.game().gestureHandlersRegistered());
}

TEST(PixelBuilderManagerSetup, TheFootprintCentresTheCellsAndSizesTheFloor) {
    W w;
    // The footprint is the span of the occupied cells, not the 10 by 6 grid. Here x runs from 2 to
    // 9 and z from 0 to 5, so the offset is (5.5, 0, 2.5), and x 2 lands at 2 - 5.5 = -3.5. The
    // floor's scale is the span plus one cell, over ten: (8 + 1) / 10 = 0.9 and (6 + 1) / 10 =
    // 0.7.
    w.putStory(0, W::model(10, 1, 6, {{2, 0, 0, 0}, {9, 0, 5, 0}, {4, 0, 3, 1}}, 2));
    w.enterStory(0);
    PixelBuilderManager& g = w.game();
    EXPECT_TRUE(near(g.session().offset(), {5.5f, 0, 2.5f}));
    GameObject* floor = w.rt->scene.find("coloring/rotateFlage/shapeParentTrans/shapes/plane");
    ASSERT_NE(floor, nullptr);
    EXPECT_TRUE(floor->activeSelf());
    EXPECT_TRUE(near(floor->transform()->localScale(), {0.9f, 1, 0.7f}));
    EXPECT_TRUE(near(floor->transform()->localPosition(), {0, -0.5f, 0}));
    EXPECT_TRUE(near(g.session().tileAt(2, 0, 0).pos(), {-3.5f, 0, -2.5f}));
    EXPECT_TRUE(near(g.session().tileAt(9, 0, 5).pos(), {3.5f, 0, 2.5f}));
}

// Colours every tile of the model layer by layer.
void colourAll(PixelBuilderManager& g) {
    // The last built layer is the one being coloured. It is fetched again on each pass because
    // filling a layer brings in the next one.
    while (!g.session().finished() && !g.session().currfilledLayers().empty()) {
        // Stays empty, and so tests false, when the layer has no unfilled cell. The break below
        // then ends a loop that would make no more progress.
        ShapeDescription next;
        for (const ShapeDescription& c : g.session().currfilledLayers().back())
            if (!c.isFilled()) next = c;
        if (!next) break;
        g.colorOneCube(next);
    }
}

TEST(PixelBuilderManagerSetup, BackAfterTheFinishHasBegunOnlyClicks) {
    W w;
    w.putStory(0, W::layers({{0, 1}}));
    w.enterStory(0);
    PixelBuilderManager& g = w.game();
    colourAll(g);
    ASSERT_TRUE(g.success());
    // Taken after the last tile is coloured and before the back button, so a write made by the
    // button would show as a difference. Save keys count from one: model 0 is stored under
    // "1_save".
    const std::string savedBefore = w.kv().getString("1_save");
    const int sounds = MusicController::soundsPlayed();
    g.ReturnLevelsPanel();
    EXPECT_EQ(MusicController::soundsPlayed(), sounds + 1);
    EXPECT_EQ(MusicController::lastSound(), "button");
    EXPECT_EQ(w.kv().getString("1_save"), savedBefore);
    EXPECT_FALSE(w.kv().has("tessmora_color_mode_1"));
    EXPECT_TRUE(g.modelOpen());
    EXPECT_TRUE(w.rt->scene.find("canvas/play panel")->activeSelf());
    EXPECT_FALSE(SwitchPagesManager::Instance->isCovering());
}

TEST(PixelBuilderManagerSetup, FromTheAchievementPageBackShowsItWithoutTheTransition) {
    W w;
    // Empties the event queue, so the size check below counts just what this entry logs.
    Automation::drainEvents();
    w.putStory(0, W::layers({{0, 1}, {1}}));
    w.enterStory(0, "achievement");
    PixelBuilderManager& g = w.game();
    EXPECT_EQ(g.getLogStage(), "achievement");
    const json events = Automation::drainEvents()["events"];
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (json{{"name", "game_start"}, {"params", {{"stage", "achievement"}}}}));

    // With the entry's cover still up, the check that the switch pages background is hidden could
    // not tell whether leaving had started a transition.
    w.advance(2.0); // the entry's own cover has gone
    g.colorOneCube(g.session().tileAt(1, 0, 0));
    g.ReturnLevelsPanel();
    EXPECT_TRUE(w.rt->scene.find("canvas/achievement page")->activeSelf());
    EXPECT_TRUE(w.rt->scene.find("canvas/bottom btns")->activeSelf());
    EXPECT_FALSE(w.rt->scene.find("canvas/play panel")->activeSelf());
    EXPECT_FALSE(w.rt->scene.find("canvas/switch pages/bg")->activeSelf());
    EXPECT_FALSE(g.modelOpen());
    ASSERT_TRUE(w.saved(0));
    // The status is keyed by the cell's index in its layer; in this single row the tile at x 1 has
    // key 1.
    EXPECT_EQ(w.saved(0)->lastLayerStatus, (std::map<int, bool>{{1, true}}));
}

TEST(PixelBuilderManagerSetup, LeavingAndReenteringRebuildsTheColouredCells) {
    W w;
    openStoryPage(w.rt->scene, 0, "Forest", {0});
    // Hidden again so that finding the page active later proves that the back button showed it.
    StoryPageManager::Instance->Hide();
    // A reference to the cached record, not a copy, so the checks below see what the controller
    // writes into it.
    Shape& rec = w.putStory(0, W::layers({{0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, {1}}));
    w.enterStory(0);
    PixelBuilderManager& g = w.game();
    for (int x : {0, 4, 7}) g.colorOneCube(g.session().tileAt(x, 0, 0));
    EXPECT_EQ(g.session().currLayerStatus(), (std::map<int, bool>{{0, true}, {4, true}, {7, true}}));
    w.advance(0.5);
    g.ReturnLevelsPanel();

    // Saved, and the cached record keeps its copy when the scene is torn down.
    const std::map<int, bool> expected{{0, true}, {4, true}, {7, true}};
    EXPECT_EQ(rec.lastLayerStatus, expected);
    EXPECT_EQ(w.saved(0)->lastLayerStatus, expected);
    EXPECT_EQ(w.saved(0)->FinishedCount, 3);
    // The default of -1 makes a missing key fail; the half second advanced above makes the stored
    // time positive.
    EXPECT_GT(w.kv().getFloat("tessmora_color_mode_1", -1.f), 0.f);
    // The story page appears behind the white cover.
    EXPECT_TRUE(SwitchPagesManager::Instance->isCovering());
    w.advance(0.4);
    EXPECT_TRUE(w.rt->scene.find("canvas/story page")->activeSelf());

    w.enterStory(0);
    // Ten tiles, of which the three coloured cells must return as cubes. With the single voxel of
    // the second layer, 11 - 3 = 8 numbers remain to be coloured.
    std::vector<ShapeType> want(10, ShapeType::TILE);
    for (int p : {0, 4, 7}) want[static_cast<std::size_t>(p)] = ShapeType::CUBE;
    EXPECT_EQ(typesOf(g.session().currfilledLayers()[0]), want);
    EXPECT_EQ(g.session().allColorNum().size(), 8u);
    // Compares addresses: the session works on the record's own map, so clearing that map while
    // tearing down the scene would wipe the record's progress too.
    EXPECT_EQ(&g.session().currLayerStatus(), &rec.lastLayerStatus);
}

TEST(PixelBuilderManagerSetup, AModelThatCannotBeBuiltReturnsWithAMessageAndSavesNothing) {
    struct Case {
        const char* name;
        int mode;
        std::function<void(W&)> prepare;
        const char* logged;
    };
    // The logged paths count from one while the modes count from zero, so mode 3 reports data/4
    // and mode 4 reports data/5.
    const Case cases[] = {
        {"palette number outside the palette", 0,
         [](W& w) {
             Shape s = W::layers({{0, 1}});
             s.Points.set(1, 0, 0, 5); // only two colours
             w.putStory(0, s);
             // A save written during the failed entry, the back press or the quit would replace
             // this text, and the comparison at the end would show it.
             w.kv().setString("1_save", "the player's progress");
         },
         "error index5"},
        {"missing file", 3, [](W&) {}, "data/4: the model file is missing"},
        {"broken file", 4, [](W& w) { w.shipStory(4, "{\"ShapeID\": "); }, "data/5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        W w;
        c.prepare(w);
        const std::string before = w.kv().getString(std::to_string(c.mode + 1) + "_save");
        openStoryPage(w.rt->scene, 1, "Forest", {c.mode});
        StoryPageManager::Instance->Hide();
        // Starts before the entry because the error is logged while the model is being set up.
        Log::Capture log;
        w.enterStory(c.mode);
        PixelBuilderManager& g = w.game();
        EXPECT_TRUE(g.buildFailed());
        EXPECT_FALSE(g.modelOpen());
        EXPECT_TRUE(log.contains(LogLevel::Error, c.logged));
        EXPECT_TRUE(g.session().currfilledLayers().empty());
        EXPECT_EQ(g.record(), nullptr);
        EXPECT_EQ(TipsManager::Instance->inspectState()["text"], "This model cannot be opened.");
        EXPECT_TRUE(TipsManager::Instance->inspectState()["shown"].get<bool>());
        EXPECT_FALSE(w.rt->scene.find("canvas/play panel")->activeSelf());
        w.advance(2.0);
        EXPECT_TRUE(w.rt->scene.find("canvas/story page")->activeSelf());
        EXPECT_FALSE(w.rt->scene.find("canvas/switch pages/bg")->activeSelf());
        // The back button and quitting have nothing to save.
        g.ReturnLevelsPanel();
        g.saveOnQuit();
        EXPECT_EQ(w.kv().getString(std::to_string(c.mode + 1) + "_save"), before);
        EXPECT_FALSE(w.kv().has("tessmora_color_mode_" + std::to_string(c.mode + 1)));
    }
}

TEST(PixelBuilderManagerSetup, QuittingMidModelSavesAsTheBackButtonDoes) {
    struct Case {
        const char* name;
        bool colourAllOfIt;
        int framesBeforeQuit;
        bool finishHasSaved;
    };
    // The frame counts lie on either side of the moment the finish writes its save: not yet after
    // 2 frames, done after 6. The middle case is therefore the one where quitting itself must
    // store a completed model.
    const Case cases[] = {
        {"mid model", false, 0, false},
        {"in the finish's first frames", true, 2, false},
        {"after the finish saved", true, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        W w;
        // The test connects the quit hook itself, and the shutdown below fires it.
        w.rt->onQuit.add([] { PixelBuilderManager::Instance->saveOnQuit(); });
        w.putStory(0, W::layers({{0, 1, 1}, {1, 0}}));
        w.enterStory(0);
        PixelBuilderManager& g = w.game();
        // One second of play, so the time stored on quitting must be at least 1.
        w.advance(1.0);
        if (c.colourAllOfIt) {
            colourAll(g);
            ASSERT_TRUE(g.success());
        } else {
            g.colorOneCube(g.session().tileAt(0, 0, 0));
            g.colorOneCube(g.session().tileAt(2, 0, 0));
        }
        w.frames(c.framesBeforeQuit);
        ASSERT_EQ(g.finishSaved(), c.finishHasSaved);
        const std::string before = w.kv().getString("1_save");
        w.rt->shutdown();
        const std::optional<Shape> saved = w.saved(0);
        ASSERT_TRUE(saved);
        if (c.finishHasSaved) {
            // The finish saved already; quitting adds nothing.
            EXPECT_EQ(w.kv().getString("1_save"), before);
            EXPECT_FALSE(w.kv().has("tessmora_color_mode_1"));
        } else {
            EXPECT_GE(w.kv().getFloat("tessmora_color_mode_1", -1.f), 1.f);
        }
        // A completed model is stored as two finished layers and 3 + 2 = 5 voxels, whether the
        // finish or the quit wrote it.
        if (c.colourAllOfIt) {
            EXPECT_EQ(saved->FinishedLayerID, 2);
            EXPECT_EQ(saved->FinishedCount, 5);
        } else {
            EXPECT_EQ(saved->lastLayerStatus, (std::map<int, bool>{{0, true}, {2, true}}));
            EXPECT_EQ(saved->FinishedCount, 2);
            EXPECT_EQ(saved->FinishedLayerID, 0);
        }
    }
}

TEST(PixelBuilderManagerSetup, TheStageNameFollowsWhereTheModelCameFrom) {
    W w;
    w.putStory(2, W::layers({{0}}));
    openStoryPage(w.rt->scene, 4, "Forest", {2});
    // Asked before a model has been entered, so there is no origin to name yet.
    EXPECT_EQ(w.game().getLogStage(), "error");
    w.enterStory(2);
    EXPECT_EQ(w.game().getLogStage(), "default_2"); // no story table: the story is "default"
    // The two models differ in size, 1 voxel and 2, so the total of 2 at the end proves that index
    // 1 was opened.
    PixelBuilderModel::AllShapes_topic["Home"].push_back(W::layers({{0}}));
    PixelBuilderModel::AllShapes_topic["Home"].push_back(W::layers({{0, 1}}));
    w.game().GoToLevel("Home", 1, "normal");
    w.settle();
    EXPECT_EQ(w.game().getLogStage(), "Home_1");
    EXPECT_EQ(w.game().session().totalCubesCount(), 2);
}

} // namespace
} // namespace vb
