/*
 * Runs the story page inside a StoryPageTestWorld and checks what it leaves in the scene, the
 * key-value store and the drained events. A world is built from lists of mode ids, one list per
 * story, and the list's index is the story's id. Progress is set up with putStory, finish and
 * reveal before the page opens, because the tiles are built from it at that point. Time moves only
 * when a test calls advance (seconds) or frames (a count), so delays can be checked from both
 * sides. Tests that count events drain the queue first, to drop what the setup produced.
 */
#include "game/pages/StoryPageManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/input/GestureRecognizer.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Light.hpp"
#include "game/coloring/CameraController.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Text.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/pages/StoryPage2DImgController.hpp"
#include "game/pages/StoryPageTestWorld.hpp"
#include "game/pages/HomePageManager.hpp"
#include "game/pages/SwitchPagesManager.hpp"
#include "game/pages/TipsManager.hpp"
#include "game/services/OvixADManager.hpp"
#include "game/story/ClickShowManager.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vb {
namespace {

using json = nlohmann::json;

// An angle in (-180, 180].
float degrees(float a) {
    // fmod keeps the sign of its argument, so both ends need folding: 330 becomes -30, -190
    // becomes 170, and -180 becomes 180. Tests need this because an angle set as -30 may be read
    // back as 330.
    a = std::fmod(a, 360.f);
    if (a > 180.f) a -= 360.f;
    if (a <= -180.f) a += 360.f;
    return a;
}

// Takes an already drained batch and does not drain by itself, so a test can look for several
// event names in the same batch. Order is kept, and an entry without a name counts as having an
// empty one.
std::vector<json> eventsNamed(const json& drained, const std::string& name) {
    std::vector<json> out;
    for (const json& e : drained["events"])
        if (e.value("name", "") == name) out.push_back(e);
    return out;
}

// --- Opening ---

TEST(StoryPageManager, FinishOneMarksTheModeAndCountsEveryFinish) {
    // Story 2 holds modes 7 and 8, which lets the test see that finishing 8 leaves its neighbour 7
    // without a status.
    StoryPageTestWorld w({{0}, {1}, {7, 8}});
    StoryPageManager& page = w.page();
    w.open(2);
    Automation::drainEvents();
    page.FinishOne(8);
    // Finishing the same mode again leaves its status at 1 but raises the counter to 2: the
    // counter counts finishes, not distinct modes.
    page.FinishOne(8);
    EXPECT_EQ(w.kv().getInt("8_status", 0), 1);
    EXPECT_FALSE(w.kv().has("7_status"));
    EXPECT_EQ(w.kv().getInt("tessmora_finished_modes_count", 0), 2);
    // One user property is sent per finish, with the running count as a string, so the second
    // entry carries "2".
    const json props = Automation::drainEvents()["userProperties"];
    ASSERT_EQ(props.size(), 2u);
    EXPECT_EQ(props[1], (json{{"name", "diorama_count"}, {"value", "2"}}));

    Log::Capture log;
    // Mode 9 belongs to no story here. The refusal has to come before any write, so neither a
    // status nor a higher count may appear.
    page.FinishOne(9);
    EXPECT_TRUE(log.contains(LogLevel::Error, "the mode 9 dose not exist in this story"));
    EXPECT_FALSE(w.kv().has("9_status"));
    EXPECT_EQ(w.kv().getInt("tessmora_finished_modes_count", 0), 2);
}

TEST(StoryPageManager, ShowingAgainReopensTheLastStoryAndEndsTheTransition) {
    StoryPageTestWorld w({{0}, {1}, {7}});
    StoryPageManager& page = w.page();
    {
        Log::Capture log;
        // Nothing has been shown yet, so there is no last story to fall back on and the call must
        // be refused.
        page.Show();
        EXPECT_TRUE(log.contains(LogLevel::Error, "the stroy you entered is null"));
        EXPECT_FALSE(page.shown());
    }
    w.open(2);
    page.Hide();
    EXPECT_FALSE(w.story(2)->gameObject()->activeSelf());
    // Show without arguments runs from the transition's callback, so the page has to come up from
    // the story and card data it remembered through Hide. The later check that the cover is gone
    // proves the transition is not left hanging.
    SwitchPagesManager::Instance->Show([&] { page.Show(); });
    w.advance(0.4);
    EXPECT_TRUE(page.shown());
    EXPECT_TRUE(page.isopened());
    EXPECT_EQ(page.CurrStoryID(), 2);
    EXPECT_TRUE(w.story(2)->gameObject()->activeInHierarchy());
    w.advance(1.5);
    EXPECT_FALSE(w.rt->scene.find("canvas/switch pages/bg")->activeSelf());
}

TEST(StoryPageManager, ShowRefusesWhatItCannotShowAndLeavesThePageAsItWas) {
    {
        // Without any card data ever given, a story is refused with its own line.
        StoryPageTestWorld fresh({std::vector<int>{0}});
        Log::Capture log;
        // A valid story with null data is refused only because no data was ever given; after one
        // successful opening, null would mean the data used last.
        fresh.page().Show(fresh.res().storyInfo(0), nullptr);
        EXPECT_TRUE(log.contains(LogLevel::Error, "the storyData you entered is null"));
        EXPECT_FALSE(fresh.page().shown());
    }
    StoryPageTestWorld w({{0, 1}, {12, 13}});
    StoryPageManager& page = w.page();
    w.open(1);
    // Baseline for the root objects: a refused Show that had already built a diorama would leave
    // one more root behind.
    const std::size_t objects = w.rt->scene.roots().size();
    struct Case {
        const char* what;
        StoryInfo info;
        const char* log;
    } cases[] = {
        {"a name not in the table", StoryInfo{{0, 1}, "Nowhere", false, 0}, "the story Nowhere is not in the story table"},
        {"another unknown name, story 0's modes", StoryInfo{{0, 1}, "Story 0 ", false, 0}, "the story Story 0  is not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log::Capture log;
        const StoryData data;
        page.Show(&c.info, &data);
        EXPECT_TRUE(log.contains(LogLevel::Error, c.log));
        // Two frames pass before the checks, so that anything a refused Show had started would
        // have time to appear.
        w.frames(2);
        EXPECT_EQ(page.CurrStoryID(), 1) << "story 1 stays on the page, never story 0";
        EXPECT_EQ(page.storyInfo->storyName, "Story 1");
        EXPECT_TRUE(w.story(1)->gameObject()->activeInHierarchy());
        EXPECT_FALSE(w.story(0)->gameObject()->activeSelf());
        EXPECT_EQ(w.rt->scene.roots().size(), objects) << "no diorama is left behind";
        EXPECT_EQ(w.res().loadedStory.size(), 2u);
    }
}

TEST(StoryPageManager, ShowingAnotherStoryHidesTheFirstAndPutsTheNewOneOnThePivot) {
    StoryPageTestWorld w({{0, 1}, {12, 13}});
    Automation::drainEvents();
    w.open(0);
    // Opened without a Hide in between, so Show itself has to put story 0 away.
    w.open(1);
    EXPECT_FALSE(w.story(0)->gameObject()->activeSelf());
    Story* s = w.story(1);
    EXPECT_TRUE(s->gameObject()->activeInHierarchy());
    EXPECT_EQ(s->gameObject()->parent(), w.page().flageRotate.get());
    // The two rotations sit on different objects: the tilt on the pivot and the turn on the story
    // below it. A drag relies on this split to change one without the other.
    EXPECT_NEAR(degrees(w.page().flageRotate->transform()->localEulerAngles().x), -30.f, 1e-3f);
    EXPECT_NEAR(degrees(s->transform()->localEulerAngles().y), 45.f, 1e-3f);
    EXPECT_EQ(w.page().sceneName->text, "Story 1");
    EXPECT_EQ(w.page().themeColor, s->themeColor);
    EXPECT_EQ(w.page().storyBg->color, s->themeColor);
    EXPECT_EQ(w.page().storyBg_up->color, s->themeColor_End);
    const auto shows = eventsNamed(Automation::drainEvents(), "game_scene_page_show");
    ASSERT_EQ(shows.size(), 2u);
    EXPECT_EQ(shows[1]["params"]["name"], "Story 1");
}

TEST(StoryPageManager, ThePageLightsItsDioramaAndGivesTheColouringSceneItsLightBack) {
    StoryPageTestWorld w({{0, 1}});
    // Ambient, main light and lens are all recorded before the page opens, since the end of the
    // test compares against them.
    const Light::Ambient before = Light::ambient();
    Light* colouring = Light::mainIn(w.rt->scene);
    Camera* camera = w.page().camera.get();
    ASSERT_NE(camera, nullptr);
    const float lens = camera->fieldOfView;
    w.open(0);
    EXPECT_EQ(Light::mainIn(w.rt->scene), w.page().mainLight.get()) << "the page's own light";
    EXPECT_FLOAT_EQ(w.page().mainLight->intensity, 0.5f);
    EXPECT_EQ(Light::ambient().mode, Light::Ambient::Mode::Gradient);
    // Colours are stored from 0 to 1, so they are scaled by 255 for comparison. One different
    // channel of each of the three colours is checked, which would also reveal colours that were
    // swapped.
    EXPECT_NEAR(Light::ambient().skyColor.r * 255.f, 47.f, 1e-3f);
    EXPECT_NEAR(Light::ambient().equatorColor.g * 255.f, 176.f, 1e-3f);
    EXPECT_NEAR(Light::ambient().groundColor.b * 255.f, 121.f, 1e-3f);
    // The expected lens follows the camera's aspect, so the check holds for a landscape window
    // (42) as well as a portrait one (60).
    EXPECT_FLOAT_EQ(camera->fieldOfView, camera->aspect() > 1.f ? 42.f : 60.f);
    w.page().Hide();
    EXPECT_EQ(Light::mainIn(w.rt->scene), colouring);
    EXPECT_FLOAT_EQ(w.page().mainLight->intensity, 0.3f);
    EXPECT_EQ(Light::ambient().mode, before.mode);
    EXPECT_EQ(Light::ambient().color, before.color);
    EXPECT_FLOAT_EQ(camera->fieldOfView, lens);
}

// --- Tile strip ---

TEST(StoryPageManager, TilesShowTheirProgressAndNeverNaN) {
    StoryPageTestWorld w({{0, 1, 2, 3}});
    // 93 of 250 cells is 37.2 %, and the tile says 38%: the figure is rounded up.
    w.putStory(0, ColoringTestWorld::layers({std::vector<int>(250, 0)})).FinishedCount = 93; // 37.2 %
    w.putStory(1, ColoringTestWorld::layers({std::vector<int>(250, 0)})).FinishedCount = 0;
    w.putStory(2, ColoringTestWorld::layers({std::vector<int>(250, 0)})).FinishedCount = 120;
    w.finish(2); // finished: all its cells count
    // Mode 3 has no model at all (a missing file): no cells.
    w.open(0);
    const json state = w.page().inspectState();
    ASSERT_EQ(state["tiles"].size(), 4u);
    // Only a mode that is begun and unfinished has a text. Nothing coloured, finished, and no
    // cells at all each give an empty string; the last would otherwise divide zero by zero.
    const char* expected[] = {"38%", "", "", ""};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(state["tiles"][k]["modeId"], k);
        EXPECT_EQ(state["tiles"][k]["progress"], expected[k]) << "mode " << k;
    }
    // Mode 2 is finished and the page still says 0/4, because this counter goes by revealed modes.
    EXPECT_EQ(w.page().progressDesp->text, "0/4");
}

TEST(StoryPageManager, TwentyFiveTilesAreBuiltOverThreeFrames) {
    std::vector<int> modes;
    for (int i = 0; i < 25; ++i) modes.push_back(100 + i);
    StoryPageTestWorld w({std::vector<int>{0}, modes});
    const StoryData data;
    w.page().Show(w.res().storyInfo(1), &data);
    // The first entry is taken before any frame has run, so it holds the tiles that Show builds
    // within its own call.
    std::vector<std::size_t> afterFrame{w.page().currImgs.size()};
    for (int f = 0; f < 3; ++f) {
        w.frames(1);
        afterFrame.push_back(w.page().currImgs.size());
    }
    // Eleven tiles come at once, ten more after one frame and the last four after the next. The
    // extra frame proves that the routine stops at 25.
    EXPECT_EQ(afterFrame, (std::vector<std::size_t>{11, 21, 25, 25}));
    w.settleStrip();
    const RectTransform* content = w.page().scorll->content.get();
    EXPECT_FLOAT_EQ(content->sizeDelta().x, 25 * 252.f);
    for (int k : {0, 1, 24}) {
        const auto* rt = dynamic_cast<const RectTransform*>(w.page().currImgs[k]->transform());
        // With the pivot on the left edge, x is where a tile begins: 10 for the first, 262 for the
        // second and 10 + 24 x 252 = 6058 for the last.
        EXPECT_FLOAT_EQ(rt->anchoredPosition().x, 10.f + 252.f * static_cast<float>(k));
        EXPECT_EQ(rt->pivot, glm::vec2(0.f, 0.5f));
        EXPECT_TRUE(w.page().currImgs[k]->gameObject()->activeSelf());
    }
}

// The strip scrolls 252 units per revealed mode but never past its end. With 12 tiles and 4
// revealed, 1008 is below the limit of 3024 - 1080 = 1944 and is used. With 6 tiles the limit is
// 1512 - 1080 = 432, so 432 wins. In the wide window 8 x 252 = 2016 exceeds about 1627, so the end
// shows again.
TEST(StoryPageManager, TheStripOpensOnTheFirstModeNotYetRevealed) {
    struct Case {
        const char* what;
        int modes, revealed;
        glm::vec2 window;
        float expected; // the content's x once open; NaN: not scrolled left (a short strip sits centred)
    } cases[] = {
        // 12 tiles: 3024 units; the 540-pixel window is 1080 wide.
        {"far enough: 252 per revealed mode", 12, 4, {540.f, 960.f}, -1008.f},
        {"not so far: the end shows", 6, 4, {540.f, 960.f}, -(6 * 252.f - 1080.f)},
        {"a short strip stays", 4, 2, {540.f, 960.f}, NAN},
        {"complete: not scrolled", 5, 5, {540.f, 960.f}, 0.f},
        // 20 tiles: 5040 units; the 1280 x 720 window is 3413 wide.
        {"a wide window: the end shows", 20, 8, {1280.f, 720.f}, -(20 * 252.f - 1280.f / 0.375f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> modes;
        for (int i = 0; i < c.modes; ++i) modes.push_back(50 + i);
        StoryPageTestWorld w({std::vector<int>{0}, modes});
        // The window is set before Show, because how far the strip may scroll depends on the
        // visible width.
        w.rt->scene.find("canvas")->getComponent<Canvas>()->setScreenSize(c.window);
        for (int i = 0; i < c.revealed; ++i) w.reveal(50 + i);
        const StoryData data;
        w.page().Show(w.res().storyInfo(1), &data);
        // 0.3 s is less than kStripSeconds (0.5), so the strip is still waiting here.
        w.advance(0.3);
        EXPECT_FALSE(w.page().stripReady());
        // A short strip is left out of this check because it sits centred, so its x need not be 0
        // even before opening.
        if (!std::isnan(c.expected)) {
            EXPECT_FLOAT_EQ(w.page().scorll->content->anchoredPosition().x, 0.f) << "the strip waits before it opens";
        }
        w.settleStrip();
        const float x = w.page().scorll->content->anchoredPosition().x;
        // NaN equals nothing, itself included, so the marker has to be tested with isnan; a
        // comparison with it would never succeed.
        if (std::isnan(c.expected)) {
            EXPECT_GE(x, 0.f);
        } else {
            EXPECT_NEAR(x, c.expected, 0.01f);
        }
    }
}

TEST(StoryPageManager, TheNextModeToColourPulsesAndFinishedOnesWaitWithTheirTip) {
    StoryPageTestWorld w({{0, 1, 2, 3}});
    w.reveal(0);
    w.finish(1); // finished, not yet revealed
    w.open(0);
    const json tiles = w.page().inspectState()["tiles"];
    struct Row {
        int mode;
        bool pulsing, tip;
    } rows[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, false, false}};
    for (const Row& r : rows) {
        EXPECT_EQ(tiles[r.mode]["pulsing"], r.pulsing) << "mode " << r.mode;
        EXPECT_EQ(tiles[r.mode]["tipShown"], r.tip) << "mode " << r.mode;
    }
    EXPECT_EQ(w.page().progressDesp->text, "1/4");
    // A pulse runs between two shades of the silhouette, 0.8 s a round.
    const StoryPage2DImgController* pulsing = w.page().tileOf(2);
    // The extremes start at the wrong ends, so the first sample replaces them. Collecting them
    // over many frames avoids depending on the phase of the pulse, and the tolerance allows for
    // frames that miss the exact peak.
    float low = 1.f, high = 0.f;
    for (int f = 0; f < 60; ++f) {
        w.frames(1);
        low = std::min(low, pulsing->img->color.a);
        high = std::max(high, pulsing->img->color.a);
        // Only alpha may move; the silhouette stays black throughout the pulse.
        EXPECT_EQ(glm::vec3(pulsing->img->color), glm::vec3(0.f));
    }
    EXPECT_NEAR(low, 0.35f, 0.02f);
    EXPECT_NEAR(high, 0.5f, 0.02f);
    EXPECT_EQ(w.page().tileOf(0)->img->color, glm::vec4(1.f)) << "a finished mode's icon shows as it is";
}

// --- Tiles ---

TEST(StoryPageManager, TappingATileRevealsOrEntersColouring) {
    struct Case {
        const char* what;
        bool finished, revealed, bugMode;
        bool entersColouring;
        bool logged; // the tip hidden and the tap logged
    } cases[] = {
        {"finished and revealed: colour it again", true, true, false, true, true},
        {"finished, not revealed: reveal it here", true, false, false, false, true},
        {"not finished: colour it", false, false, false, true, true},
        {"the test switch: straight to colouring", true, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoryPageTestWorld w({{0, 1}});
        // Gives mode 1 a model, so that entering its colouring has something to build.
        w.putStory(1, ColoringTestWorld::layers({{0, 0}, {0}}));
        if (c.finished) w.finish(1);
        if (c.revealed) w.reveal(1);
        HomePageManager::Instance->isBugMode = c.bugMode;
        w.open(0);
        Automation::drainEvents();
        w.page().onTileClick(1);
        // Checked straight after the tap, before any time passes. The tip survives only in the
        // test-switch case, which shows that the switch is handled before the tip is hidden and
        // the tap logged.
        EXPECT_EQ(w.page().tileOf(1)->tipShown(), c.finished && !c.revealed && !c.logged);
        const auto clicks = eventsNamed(Automation::drainEvents(), "scene_diorama_click");
        ASSERT_EQ(clicks.size(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_EQ(clicks[0]["params"]["stage"], "Story 0_1");
        }
        // Colouring starts behind a cover, so the page is not expected to be gone until some time
        // after the tap.
        w.advance(1.0);
        EXPECT_EQ(!w.page().shown(), c.entersColouring);
        // Either state counts as having entered: the model may still be under construction or
        // already be the current shape.
        EXPECT_EQ(w.game().building() || PixelBuilderModel::currShape != nullptr, c.entersColouring);
        if (!c.entersColouring) {
            EXPECT_EQ(w.kv().getInt("1_clickedShow", 0), 1);
        }
    }
}

TEST(StoryPageManager, AClosedPageTakesNoTapsDragsOrReturn) {
    StoryPageTestWorld w({{0, 1}});
    w.open(0);
    // Closes the page by hand, the way a story locks it through the StoryPageHost interface.
    w.page().setIsopened(false);
    w.page().onTileClick(1);
    // In the tile test a tap has hidden the page after the same second, so a tap wrongly accepted
    // here would have shown by now.
    w.advance(1.0);
    EXPECT_TRUE(w.page().shown());
    w.page().OnReturnClick();
    EXPECT_TRUE(w.page().shown());
    w.page().setIsopened(true);
    w.page().OnReturnClick();
    EXPECT_FALSE(w.page().shown());
    EXPECT_FALSE(w.story(0)->gameObject()->activeSelf());
    // Leaving by the return button also clears the reported story: the id is -1 and no longer 0.
    EXPECT_EQ(w.page().CurrStoryID(), -1);
    EXPECT_TRUE(w.rt->scene.find("canvas/home page")->activeSelf());
}

// --- Gestures ---

TEST(StoryPageManager, DragsTiltAndTurnTheDioramaAndPinchesZoom) {
    StoryPageTestWorld w({{0, 1}});
    w.open(0);
    // Gestures are sent through the current recognizer, so the page's subscription is tested along
    // with its handlers.
    GestureRecognizer& g = *GestureRecognizer::current();
    Transform* pivot = w.page().flageRotate->transform();
    Transform* story = w.story(0)->transform();
    struct Case {
        const char* what;
        glm::vec2 delta; // pixels
        int fingers;
        bool opened;
        float tilt, turn; // degrees after it, from -30 and 45
    } cases[] = {
        {"up lessens the tilt", {0.f, 60.f}, 1, true, -20.f, 45.f},
        {"no higher than 10 degrees", {0.f, 600.f}, 1, true, -10.f, 45.f},
        {"down tilts, no lower than 40", {0.f, -600.f}, 1, true, -40.f, 45.f},
        {"sideways turns the story", {60.f, 0.f}, 1, true, -30.f, 35.f},
        {"two fingers do not turn", {60.f, 60.f}, 2, true, -30.f, 45.f},
        {"a closed page does not turn", {60.f, 60.f}, 1, false, -30.f, 45.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one world, so both angles are reset first; otherwise each drag would
        // start where the previous one ended.
        pivot->setLocalEulerAngles(StoryPageManager::kPivotTilt);
        story->setLocalEulerAngles(StoryPageManager::kStoryTurn);
        w.page().setIsopened(c.opened);
        Gesture drag;
        drag.deltaPosition = c.delta;
        drag.fingerCount = c.fingers;
        g.drag(drag);
        EXPECT_NEAR(degrees(pivot->localEulerAngles().x), c.tilt, 1e-2f);
        EXPECT_NEAR(degrees(story->localEulerAngles().y), c.turn, 1e-2f);
    }
    w.page().setIsopened(true);
    // A story moved off the pivot by a reveal glides back while the player turns it.
    story->setLocalPosition({4.f, 0.f, 0.f});
    Gesture turn;
    turn.deltaPosition = {6.f, 0.f};
    turn.fingerCount = 1;
    // The drag is repeated every frame because the glide home happens while the player is turning.
    // After three frames the story must be on its way, neither still at 4 nor already at 0.
    for (int i = 0; i < 3; ++i) {
        w.frames(1);
        g.drag(turn);
    }
    EXPECT_LT(story->localPosition().x, 4.f);
    EXPECT_GT(story->localPosition().x, 0.f);
    for (int i = 0; i < 300; ++i) {
        w.frames(1);
        g.drag(turn);
    }
    // Compared exactly on purpose: a glide that only closes a share of the gap would keep a small
    // remainder, and the snap removes it.
    EXPECT_EQ(story->localPosition(), glm::vec3(0.f)) << "snapped once close";

    CameraController& cam = *CameraController::Instance;
    const float before = cam.distance();
    Gesture pinch;
    pinch.deltaPinch = 20.f;
    pinch.fingerDistance = 200.f;
    g.pinch(pinch);
    EXPECT_LT(cam.distance(), before) << "spreading the fingers comes closer";
    // Hidden, the page hears no gestures.
    w.page().Hide();
    pivot->setLocalEulerAngles(StoryPageManager::kPivotTilt);
    Gesture up;
    up.deltaPosition = {0.f, 60.f};
    up.fingerCount = 1;
    // Had the page still been listening, this drag would have moved the tilt to -20.
    g.drag(up);
    EXPECT_NEAR(degrees(pivot->localEulerAngles().x), -30.f, 1e-3f);
}

// --- Finger ---

TEST(StoryPageManager, TheTutorialFingerPointsAtTheFirstModeOrItsTile) {
    struct Case {
        const char* what;
        bool firstFinished;
        bool underHint;
    } cases[] = {
        {"first mode not finished: beside its tile", false, false},
        {"first mode finished: on its tap hint", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoryPageTestWorld w({{0, 1, 2, 3, 4, 5}}); // wider than the screen: the strip is not centred
        // The finger is shown only on a first visit, so the flag is set before the page opens and
        // builds its strip.
        PixelBuilderModel::isFirstEnter(true);
        if (c.firstFinished) w.finish(0);
        w.open(0);
        GameObject* finger = w.page().tutorFinger.get();
        EXPECT_TRUE(finger->activeInHierarchy());
        ClickShowManager* hints = ClickShowManager::Instance.get();
        GameObject* hint = hints->getFirstActiveTipImg();
        if (c.underHint) {
            ASSERT_NE(hint, nullptr);
            // The finger is moved under the hint itself, so anything that later hides or removes
            // the hint takes the finger with it until it is given another parent.
            EXPECT_EQ(finger->parent(), hint);
        } else {
            EXPECT_EQ(finger->parent(), w.page().gameObject());
            const glm::vec3 tile = w.page().currImgs.front()->transform()->position();
            EXPECT_NEAR(finger->transform()->position().x, tile.x + 121.f, 1e-3f);
            EXPECT_NEAR(finger->transform()->position().y, tile.y, 1e-3f);
        }
        w.page().RefreshTip();
        EXPECT_FALSE(finger->activeSelf());
        // Must bring the finger back under the page as well as move it, since in the second case
        // it was still a child of the hint.
        w.page().FingerReturnPosition();
        EXPECT_EQ(finger->parent(), w.page().gameObject());
        const glm::vec3 back = w.page().returnBtn->transform()->position();
        EXPECT_NEAR(glm::length(finger->transform()->position() - back), 0.f, 1e-3f);
        EXPECT_TRUE(finger->activeSelf());
        // With the flag off, the same call hides the finger and does not place it.
        PixelBuilderModel::isFirstEnter(false);
        w.page().FingerReturnPosition();
        EXPECT_FALSE(finger->activeSelf());
    }
}

// --- Reward tip ---

struct RewardCase {
    const char* what;
    bool videoReady;
    std::optional<bool> rewarded; // the video's outcome; nullopt: "no thanks"
    int coins;
    // Follows the multiplier and not the button pressed, so a video closed early is logged like a
    // "no thanks".
    const char* product;
};

TEST(StoryPageManager, TheRewardTipPaysOnceThirtyOrNinetyWithAVideo) {
    const RewardCase cases[] = {
        {"video watched", true, true, 90, "scene_reward"},
        {"video closed early", true, false, 30, "scene_nothanks_reward"},
        {"no thanks", true, std::nullopt, 30, "scene_nothanks_reward"},
        {"no video, then no thanks", false, std::nullopt, 30, "scene_nothanks_reward"},
    };
    for (const RewardCase& c : cases) {
        SCOPED_TRACE(c.what);
        StoryPageTestWorld w({{0}, {1}});
        // Opening the page is what makes the tip's buttons usable; OnStoryFinishedEffEnd, called
        // directly below, does not set `clickable`.
        w.open(1);
        OvixADManager& ads = *OvixADManager::Instance;
        ads.overrideReady(c.videoReady);
        if (c.rewarded) ads.overrideReward(*c.rewarded);
        const int before = PixelBuilderModel::CointNumber();
        w.page().OnStoryFinishedEffEnd();
        GameObject* tip = w.page().storyFinishRewardTip.get();
        GameObject* video = tip->find("bg/video");
        GameObject* noThanks = tip->find("bg/NoThanks btn");
        EXPECT_TRUE(tip->activeInHierarchy());
        EXPECT_TRUE(video->activeSelf());
        EXPECT_FALSE(noThanks->activeSelf());
        // 4.9 s and then 0.2 s more bracket the 5 s wait from both sides.
        w.advance(4.9);
        EXPECT_FALSE(noThanks->activeSelf());
        w.advance(0.2);
        EXPECT_TRUE(noThanks->activeSelf()) << "no thanks shows after 5 s";
        // Drained after the wait, so the counts below cover only the presses and the payment.
        Automation::drainEvents();
        if (!c.videoReady) {
            const int toasts = TipsManager::Instance->shows();
            w.page().onVideoClick();
            EXPECT_EQ(TipsManager::Instance->shows(), toasts + 1) << "no video: the toast";
            EXPECT_TRUE(w.page().clickable) << "the buttons stay usable";
        }
        if (c.rewarded) {
            w.page().onVideoClick();
            EXPECT_TRUE(ads.isShowing());
            // Neither of these two presses may start a second payment: the first press has already
            // cleared `clickable`.
            w.page().onVideoClick(); // a second press starts nothing
            w.page().onNoThanksClick();
            if (!*c.rewarded) {
                w.frames(1);
                // Ends the video early, which reports no reward. The watched case is left to run
                // to its end during the long advance below.
                ads.CloseReward();
            }
        } else {
            w.page().onNoThanksClick();
            w.page().onNoThanksClick();
        }
        // Long enough for the video to end and the coins to land; the event and `lastReward` are
        // written only when the flight is done.
        w.advance(12.0);
        EXPECT_EQ(PixelBuilderModel::CointNumber() - before, c.coins);
        EXPECT_EQ(w.page().lastReward(), c.coins);
        EXPECT_FALSE(tip->activeInHierarchy());
        // The batch is kept because two event names are looked up in it, and a second drain would
        // no longer contain them.
        const json drained = Automation::drainEvents();
        const auto paid = eventsNamed(drained, "obtain_coin");
        ASSERT_EQ(paid.size(), 1u);
        EXPECT_EQ(paid[0]["params"]["product_type"], c.product);
        EXPECT_EQ(paid[0]["params"]["coin_num"], c.coins);
        const auto presses = eventsNamed(drained, "game_video_button_click");
        // Every press logs: while the video shows none is ready (the toast),
        // and a press without a video shows the toast.
        EXPECT_EQ(presses.size(), c.rewarded ? 2u : c.videoReady ? 0u : 1u);
        // With a video ready again, a press after the reward starts none and logs nothing.
        ads.overrideReady(true);
        // A ready video leads past the toast to the `clickable` test, which returns before the
        // event is logged. That is why this press leaves no trace, unlike one made without a
        // video.
        w.page().onVideoClick();
        w.frames(2);
        EXPECT_FALSE(ads.isShowing());
        EXPECT_TRUE(eventsNamed(Automation::drainEvents(), "game_video_button_click").empty());
        ads.overrideReady(std::nullopt);
        ads.overrideReward(std::nullopt);
    }
}

} // namespace
} // namespace vb
