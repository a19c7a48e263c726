// What a coloured tile does in the scene: a batch on screen, the finish
// sequence and its page, the colours counted for the tutorial, and the glide
// of the model to a raised layer.

#include "game/coloring/PixelBuilderManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Text.hpp"
#include "game/coloring/CameraController.hpp"
#include "game/coloring/ColorPinController.hpp"
#include "game/coloring/ColoringTestWorld.hpp"
#include "game/coloring/Finish.hpp"
#include "game/pages/PageManager.hpp"
#include "game/pages/StoryPageManager.hpp"
#include "game/pages/StoryPageTestWorld.hpp"
#include "game/story/ResourcesManager.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

namespace vb {
namespace {

using json = nlohmann::json;
using W = ColoringTestWorld;

// Walks a copy, because colouring the last tile raises a layer and adds to the session's list,
// which could invalidate references into it. The layer must already be raised, or at() throws, so
// layers are coloured in ascending order. Tiles filled before the call are skipped.
void colourLayer(PixelBuilderManager& g, int layer) {
    for (const ShapeDescription& c : std::vector<ShapeDescription>(g.session().currfilledLayers().at(static_cast<std::size_t>(layer))))
        if (!c.isFilled()) g.colorOneCube(c);
}

// Follows onSuccess from the last tile to the story page: the save after four frame waits, the
// finish page about four seconds after that, then the rest position of the model and the way back.
TEST(PixelBuilderManagerRules, TheLastTileFinishesSavesAndShowsTheFinishPageFourSecondsLater) {
    W w;
    ResourcesManager::Instance->allStoryModesInfo[5].storyName = "Forest";
    // The open story supplies the name in the logged stage, "Forest_0". The page is hidden next,
    // so that seeing it active after OnNextClick means something.
    openStoryPage(w.rt->scene, 5, "Forest", {0, 1});
    StoryPageManager::Instance->Hide();
    w.putStory(0, W::layers({{0, 1}, {1}}));
    w.enterStory(0);
    PixelBuilderManager& g = w.game();
    // This second of play is what lifts the logged time above 1, as it is counted from entering
    // the model.
    w.advance(1.0);
    Automation::drainEvents();
    colourLayer(g, 0);
    colourLayer(g, 1);
    EXPECT_TRUE(g.session().finished());
    EXPECT_TRUE(g.success());
    // One past the last layer: a finished two-layer model has index 2, which is also the saved
    // FinishedLayerID.
    EXPECT_EQ(g.session().CurrLayerIndex(), 2);

    // Saved in the sequence's fifth frame, and the mode reported to the story page.
    w.frames(3);
    // The first part of onSuccess ran inside the last colorOneCube, and four waits for a frame
    // stand between it and the save. Three frames are therefore one too few.
    EXPECT_FALSE(g.finishSaved());
    EXPECT_FALSE(w.saved(0));
    w.frames(1);
    EXPECT_TRUE(g.finishSaved());
    const std::optional<Shape> saved = w.saved(0);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->FinishedLayerID, saved->Size.y);
    EXPECT_EQ(saved->FinishedCount, 3);
    EXPECT_EQ(saved->lastLayerStatus, (std::map<int, bool>{{0, true}}));
    EXPECT_EQ(w.kv().getInt("0_status", 0), 1);
    EXPECT_EQ(w.kv().getInt("tessmora_finished_modes_count", 0), 1);
    const json events = Automation::drainEvents()["events"];
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["name"], "game_finish");
    EXPECT_EQ(events[0]["params"]["stage"], "Forest_0");
    EXPECT_EQ(events[0]["params"]["result"], "success");
    EXPECT_EQ(events[0]["params"]["status"], "ready");
    EXPECT_GT(events[0]["params"]["time"].get<float>(), 1.f);

    GameObject* finishPage = w.rt->scene.find("canvas/finish");
    // The page delay starts in the same step as the save, so 3.8 s is just short of it and the
    // further 0.3 s passes it.
    w.advance(3.8);
    EXPECT_FALSE(finishPage->activeSelf());
    EXPECT_TRUE(w.rt->scene.find("canvas/play panel")->activeSelf());
    w.advance(0.3);
    EXPECT_TRUE(finishPage->activeSelf());
    EXPECT_EQ(Finish::Instance->totlaCubes, 3);
    EXPECT_EQ(Finish::Instance->colorsCount, 2);
    EXPECT_FALSE(w.rt->scene.find("canvas/play panel")->activeSelf());
    // The model rests turned as the camera data says, one full extra turn later.
    w.advance(2.0);
    // By now 6.1 s have gone since the turn was set up, more than its 0.2 s delay and 5 s duration
    // together.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(g.scene().rotateFlage->position(), g.modelInitialPos(), 1e-4f)));
    EXPECT_NEAR(g.scene().shapes->localEulerAngles().y, 30.f, 1e-3f);
    // A quaternion and its negative are the same rotation, and a full turn may end on either, so
    // the absolute value of the dot product is compared.
    EXPECT_NEAR(glm::abs(glm::dot(g.scene().shapeParentTrans->localRotation(), glm::quat(1, 0, 0, 0))), 1.f, 1e-4f);
    // The model is lowered by half its layer index: 2 / 2 = 1.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(g.scene().shapeParentTrans->localPosition(), glm::vec3(0, -1, 0), 1e-4f)));

    // Continue: back to the story page behind the cover, the finish page goes.
    g.OnNextClick();
    EXPECT_FALSE(g.modelOpen());
    w.advance(0.5);
    EXPECT_TRUE(w.rt->scene.find("canvas/story page")->activeSelf());
    EXPECT_FALSE(finishPage->activeSelf());
    EXPECT_EQ(w.saved(0)->FinishedLayerID, 2);
}

// colorOneCubeJust colours without display or layer step; afterAllCubesColored does both once for
// the whole batch. Six of eight tiles give "6/8" and 0.75.
TEST(PixelBuilderManagerRules, ABatchCountsEveryTileAndStepsTheLayerOnce) {
    W w;
    w.putStory(0, W::layers({{0, 0, 0, 0, 0, 0}, {1, 1}}));
    w.enterStory(0);
    PixelBuilderManager& g = w.game();
    Slider* bar = w.rt->scene.find("canvas/play panel/totalProgress")->getComponent<Slider>();
    Text* text = w.rt->scene.find("canvas/play panel/progressDesp")->getComponent<Text>();
    const std::vector<ShapeDescription> tiles = g.session().currfilledLayers()[0];
    for (const ShapeDescription& c : tiles) g.colorOneCubeJust(c);
    EXPECT_EQ(text->text, "0/8"); // no display during the batch
    EXPECT_EQ(g.session().currfilledLayers().size(), 1u);
    EXPECT_EQ(g.session().currLayerStatus().size(), 6u);
    g.afterAllCubesColored();
    EXPECT_EQ(text->text, "6/8");
    EXPECT_FLOAT_EQ(bar->value(), 0.75f);
    EXPECT_EQ(g.session().CurrLayerIndex(), 1);
    EXPECT_EQ(g.session().currfilledLayers().size(), 2u);
    EXPECT_TRUE(g.session().currLayerStatus().empty());
    // The first entry is the count made when the layer was raised, the second the palette's. Each
    // coloured tile clears the list, so nothing older remains.
    EXPECT_EQ(g.leftColorCounts(), (std::vector<int>{1, 1}));
    EXPECT_TRUE(g.colorPins()[0]->used());
    EXPECT_FALSE(g.colorPins()[1]->used());
}

TEST(PixelBuilderManagerRules, ALayerChangeCountsColoursUpToTwoThenThePaletteCountsThemAll) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> layers;
        // In the first case the layer change stops at its second remaining colour and records 2,
        // then the palette records all 5. In the second only colour 1 remains, so both record 1.
        std::vector<int> counts;
    };
    const Case cases[] = {
        {"five colours left", {{0}, {1, 2, 3, 4, 5}}, {2, 5}},
        {"one colour left", {{0}, {1, 1}}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        W w;
        w.putStory(0, W::layers(c.layers));
        w.enterStory(0);
        PixelBuilderManager& g = w.game();
        g.colorOneCube(g.session().tileAt(0, 0, 0));
        EXPECT_EQ(g.leftColorCounts(), c.counts);
        EXPECT_TRUE(g.colorPins()[0]->used());
    }
}

// The player's turn, pan and zoom are set before the loop and must be unchanged after each glide;
// only the layer offset and the model's centre may move.
TEST(PixelBuilderManagerRules, ARaisedLayerGlidesToTheMiddleOfTheScreenAndThePlayersViewStays) {
    // Twelve layers of a 3-wide row: without the glide the layer being
    // coloured would climb a unit a layer and leave the screen at the top.
    W w;
    w.putStory(0, W::layers(std::vector<std::vector<int>>(12, {0, 1, 0})));
    w.enterStory(0);
    PixelBuilderManager& g = w.game();
    Transform& turn = *g.scene().shapeParentTrans;
    Transform& pivot = *g.scene().rotateFlage;
    CameraController& cam = *CameraController::Instance;
    // The player's own view: turned, panned and zoomed.
    turn.rotate({0.f, 35.f, 0.f});
    pivot.setPosition(pivot.position() + glm::vec3(1.5f, -0.5f, 0.f));
    cam.ScaleWithCamera(0.2f);
    const glm::quat turned = turn.localRotation();
    const glm::vec3 panned = pivot.position();
    const float zoom = cam.distance();
    const float height = Camera::main()->pixelSize().y;
    // Stops after colouring layer 10, because completing layer 11 would start the finish sequence,
    // which changes the view itself.
    for (int layer = 1; layer < 12; ++layer) {
        SCOPED_TRACE(layer);
        colourLayer(g, layer - 1);
        ASSERT_EQ(g.session().CurrLayerIndex(), layer);
        // No frame has run since the layer was raised, so this is still the height of the previous
        // layer. After 0.25 s the value must lie strictly between the two, and after 0.55 s the
        // glide is over.
        const float from = turn.localPosition().y;
        w.advance(0.25);
        EXPECT_LT(turn.localPosition().y, from) << "on its way";
        EXPECT_GT(turn.localPosition().y, -static_cast<float>(layer));
        w.advance(0.3);
        EXPECT_NEAR(turn.localPosition().y, -static_cast<float>(layer), 1e-4f);
        EXPECT_TRUE(glm::all(glm::epsilonEqual(g.scene().shapes->localPosition(), g.modelMiddlePoint(), 1e-4f)));
        // The row is three wide, so index 1 is its middle tile, taken from the layer raised last.
        const glm::vec2 middle = g.screenPointOf(g.session().currfilledLayers().back()[1]);
        EXPECT_GT(middle.y, 0.35f * height);
        EXPECT_LT(middle.y, 0.65f * height);
        EXPECT_TRUE(glm::all(glm::epsilonEqual(turn.localRotation(), turned, 1e-5f)));
        EXPECT_TRUE(glm::all(glm::epsilonEqual(pivot.position(), panned, 1e-5f)));
        EXPECT_FLOAT_EQ(cam.distance(), zoom);
    }
}

} // namespace
} // namespace vb
