// Finding the last tiles: when the play panel's find button shows, the glide
// to a tile hidden behind the cubes of its layer, the marks it leaves, taps
// during the glide, the edge arrows and the end of the find state.

#include "game/coloring/PixelBuilderManager.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/input/GestureRecognizer.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/VoxelBatch.hpp"
#include "engine/ui/Text.hpp"
#include "game/coloring/CameraController.hpp"
#include "game/coloring/ColoringTestWorld.hpp"
#include "game/coloring/PlayPanel.hpp"
#include "game/model/PixelBuilderModel.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <string>
#include <vector>

namespace vb {
namespace {

using W = ColoringTestWorld;

// A 3 × 3 floor of number 0 and, on it, a ring of number 0 around one tile of
// number 1 at (1, 1, 1). With the ring coloured, the last tile lies in a pit
// one cube deep: walls on all four sides ("pit"), or on three with the side
// away from the camera's first view open ("open").
Shape pitModel(bool openFar) {
    std::vector<W::Voxel> v;
    for (int x = 0; x < 3; ++x)
        for (int z = 0; z < 3; ++z) {
            v.push_back({x, 0, z, 0});
            if (x == 1 && z == 1)
                v.push_back({1, 1, 1, 1});
            else if (!(openFar && x == 1 && z == 2))
                v.push_back({x, 1, z, 0});
        }
    return W::model(3, 2, 3, v, 2);
}

struct Find {
    W w;
    // `always`: the find_always setting the model is opened with.
    explicit Find(Shape s, int always = 0) {
        PixelBuilderModel::find_always(always);
        w.putStory(0, std::move(s));
        w.enterStory(0);
    }
    PixelBuilderManager& game() { return w.game(); }
    PlayPanel& panel() { return *PlayPanel::Instance; }
    VoxelBatch& batch() { return *game().session().cells().batch(); }
    nlohmann::json state() { return panel().inspectState().at("find"); }
    // Colours every tile of number n in the layer being coloured.
    void colourAll(int n) {
        for (const ShapeDescription& t : game().findTargets())
            if (t.number() == n) game().colorOneCube(t);
        w.frames(2);
    }
    void select(int n) {
        game().session().select(n);
        w.frames(1);
    }
    // The pit: floor and ring coloured, number 1 selected, its one tile left.
    void toLastTile() {
        colourAll(0);
        colourAll(0);
        select(1);
        ASSERT_EQ(game().session().CurrLayerIndex(), 1);
        ASSERT_EQ(game().findTargetsLeft(), 1);
    }
    ShapeDescription last() { return game().session().tileAt(1, 1, 1); }
    // Where the last tile's middle is drawn, as a share of the screen from its middle.
    glm::vec2 offCentre() {
        const Camera* cam = Camera::main();
        const glm::vec3 s = cam->worldToScreenPoint(game().scene().shapes->transformPoint(last().pos()));
        return (glm::vec2(s) - cam->pixelSize() / 2.f) / cam->pixelSize();
    }
    std::string whyNotTappable() {
        std::string error;
        const auto p = game().cellScreenPoint(1, 1, 1, error);
        return p ? std::string() : error;
    }
    float distance() { return CameraController::Instance->distance(); }
    glm::quat turn() { return game().scene().shapeParentTrans->localRotation(); }
    glm::quat tilt() { return game().scene().rotateFlage->localRotation(); }
};

bool same(glm::quat a, glm::quat b, float eps = 1e-5f) {
    return std::abs(glm::dot(a, b)) > 1.f - eps;
}

TEST(Find, ButtonShowsForTheLastTenTilesOfTheSelectedNumberOrAlways) {
    // One layer: twelve tiles of number 0, then one of number 1.
    std::vector<int> row(12, 0);
    row.push_back(1);
    struct Case {
        int coloured; // tiles of number 0 coloured first
        int always;   // find_always
        int left;
        bool shown;
    };
    const Case cases[] = {
        {1, 0, 11, false}, {2, 0, 10, true}, {11, 0, 1, true}, {1, 1, 11, true}, {0, 1, 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.coloured << " coloured, find_always " << c.always);
        Find f(W::layers({row}), c.always);
        EXPECT_EQ(f.state().at("always"), c.always == 1);
        ASSERT_EQ(f.game().session().currSelectColorNumber(), 0);
        for (int x = 0; x < c.coloured; ++x) f.game().colorOneCube(f.game().session().tileAt(x, 0, 0));
        f.w.frames(1);
        EXPECT_EQ(f.state().at("targetsLeft"), c.left);
        EXPECT_EQ(f.panel().findShown(), c.shown);
        if (c.shown) {
            EXPECT_EQ(f.panel().findCount->text, std::to_string(c.left));
        }
        // Nothing selected: nothing to find, whatever the setting.
        f.select(-1);
        EXPECT_EQ(f.state().at("targetsLeft"), 0);
        EXPECT_FALSE(f.panel().findShown());
    }
}

TEST(Find, ButtonGoesWhenTheLastTileOfTheNumberIsColoured) {
    for (int always : {0, 1}) {
        SCOPED_TRACE(always);
        Find f(W::layers({{0, 0, 1}, {1}}), always);
        f.game().colorOneCube(f.game().session().tileAt(0, 0, 0));
        f.w.frames(1);
        EXPECT_TRUE(f.panel().findShown());
        f.game().colorOneCube(f.game().session().tileAt(1, 0, 0));
        f.w.frames(1);
        EXPECT_EQ(f.game().session().layerTilesLeft(0), 0);
        // None left of the number still selected: the button goes.
        EXPECT_EQ(f.game().session().currSelectColorNumber(), 0);
        EXPECT_EQ(f.state().at("targetsLeft"), 0);
        EXPECT_FALSE(f.panel().findShown());
        // The number is done: the panel follows whatever is selected now.
        EXPECT_EQ(f.panel().findShown(), f.game().findTargetsLeft() > 0);
    }
}

TEST(Find, GlideFramesTheLastTileAndCallsItOut) {
    struct Case {
        const char* name;
        bool openFar;
        int hidden;        // from the chosen view
        bool tappableAfter;
    };
    for (const Case& c : {Case{"pit walled on every side", false, 1, false}, Case{"pit open at the far side", true, 0, true}}) {
        SCOPED_TRACE(c.name);
        Find f(pitModel(c.openFar));
        f.toLastTile();
        // From the first view the near wall hides it.
        EXPECT_NE(f.whyNotTappable().find("hidden"), std::string::npos) << f.whyNotTappable();
        ASSERT_TRUE(f.panel().findShown());
        const glm::quat turn0 = f.turn();
        const float d0 = f.distance();

        f.panel().OnFindClick();
        EXPECT_TRUE(f.state().at("glideRunning"));
        EXPECT_TRUE(f.state().at("active"));
        EXPECT_EQ(f.state().at("targets"), 1);
        EXPECT_EQ(f.state().at("hidden"), c.hidden);
        EXPECT_TRUE(f.batch().marks().empty()) << "the call-out waits for the glide";
        f.w.advance(0.3);
        // Half way: moving, not jumped.
        EXPECT_TRUE(f.state().at("glideRunning"));
        const float dMid = f.distance();
        const glm::quat turnMid = f.turn();
        f.w.advance(0.35);
        EXPECT_FALSE(f.state().at("glideRunning"));
        const float d1 = f.distance();
        EXPECT_GT(std::abs(dMid - d1), 1.f);
        EXPECT_GT(std::abs(dMid - d0), 1.f);
        EXPECT_LT(std::abs(dMid - d1), std::abs(d0 - d1));
        if (c.openFar) {
            EXPECT_FALSE(same(turnMid, f.turn()));
            EXPECT_FALSE(same(turnMid, turn0));
        }
        EXPECT_GE(d1, CameraController::Instance->minDistance);
        EXPECT_LE(d1, CameraController::Instance->maxDistance);
        if (c.openFar) {
            EXPECT_FALSE(same(turn0, f.turn())) << "turned toward the open side";
        }

        // Framed: in the middle of the screen, close up.
        const glm::vec2 off = f.offCentre();
        EXPECT_LT(std::abs(off.x), 0.05f) << off.x;
        EXPECT_LT(std::abs(off.y), 0.05f) << off.y;
        EXPECT_LT(d1, d0);
        EXPECT_EQ(f.whyNotTappable().empty(), c.tappableAfter) << f.whyNotTappable();

        // The call-out: a pulse from now; an outline only where no view shows it.
        const std::vector<VoxelBatch::Mark> marks = f.batch().marks();
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0].cell, f.last().handle());
        EXPECT_EQ(marks[0].outline, c.hidden == 1);
        EXPECT_LE(f.batch().markPulseStart(), f.batch().time());
        EXPECT_GT(f.batch().markPulseStart(), f.batch().time() - 0.35) << "when the glide ended";
        EXPECT_GT(VoxelLook::markPulse(f.batch().markPulseStart(), f.batch().markPulseStart() + 0.2), 0.5f);

        // Coloured: the find state, the marks and the button go.
        f.game().colorOneCube(f.last());
        f.w.frames(2);
        EXPECT_FALSE(f.state().at("active"));
        EXPECT_TRUE(f.batch().marks().empty());
        EXPECT_FALSE(f.panel().findShown());
    }
}

// Where one glide leaves the rig; taps: extra presses, the first after 0.2 s.
struct GlideEnd {
    glm::quat turn, tilt;
    float distance = 0.f;
    bool runningAt065 = true;
    bool secondPressStarted = true;
    std::size_t marks = 0;
};

GlideEnd glideWith(int taps) {
    GlideEnd e;
    Find f(pitModel(true));
    f.toLastTile();
    f.panel().OnFindClick();
    f.w.advance(0.2);
    if (taps > 0) e.secondPressStarted = f.game().FindLastTiles();
    for (int i = 1; i < taps; ++i) {
        f.panel().OnFindClick();
        f.w.frames(1);
    }
    f.w.advance(0.65 - 0.2 - (taps > 1 ? (taps - 1) / 48.0 : 0.0));
    e.runningAt065 = f.state().at("glideRunning");
    e.turn = f.turn();
    e.tilt = f.tilt();
    e.distance = f.distance();
    e.marks = f.batch().marks().size();
    // After the glide a press glides again: already framed, it stays put.
    EXPECT_TRUE(f.game().FindLastTiles());
    f.w.advance(0.65);
    EXPECT_TRUE(same(e.turn, f.turn(), 1e-4f));
    EXPECT_NEAR(e.distance, f.distance(), 0.05f);
    return e;
}

TEST(Find, TapsDuringTheGlideLetItEndAsItWas) {
    const GlideEnd once = glideWith(0);
    ASSERT_FALSE(once.runningAt065);
    for (int taps : {1, 3}) {
        SCOPED_TRACE(taps);
        const GlideEnd more = glideWith(taps);
        EXPECT_FALSE(more.secondPressStarted) << "a second press while it glides starts nothing";
        EXPECT_FALSE(more.runningAt065) << "still 0.6 s from the first tap";
        EXPECT_TRUE(same(once.turn, more.turn));
        EXPECT_TRUE(same(once.tilt, more.tilt));
        EXPECT_NEAR(once.distance, more.distance, 1e-3f);
        EXPECT_EQ(more.marks, 1u);
    }
}

TEST(Find, ArrowsPointAtTilesOffTheScreenWhileTheFindStateIsOn) {
    Find f(pitModel(true));
    f.toLastTile();
    f.w.frames(1);
    EXPECT_TRUE(f.state().at("arrows").empty()) << "no arrows before the find button is used";
    f.panel().OnFindClick();
    f.w.advance(0.65);
    EXPECT_TRUE(f.state().at("arrows").empty()) << "framed: on the screen";

    // The player pans the model far to the right: the arrow is at the right
    // edge, pointing right.
    Transform* tilt = f.game().scene().rotateFlage.get();
    const glm::vec3 framed = tilt->position();
    tilt->setPosition(framed + glm::vec3(60.f, 0.f, 0.f));
    f.w.frames(1);
    const Camera* cam = Camera::main();
    ASSERT_EQ(f.state().at("arrows").size(), 1u);
    const nlohmann::json arrow = f.state().at("arrows").at(0);
    const float x = arrow.at("point").at(0).get<float>(), y = arrow.at("point").at(1).get<float>();
    EXPECT_GT(x, cam->pixelSize().x * 0.8f);
    EXPECT_LT(x, cam->pixelSize().x);
    EXPECT_NEAR(y, cam->pixelSize().y / 2.f, cam->pixelSize().y * 0.1f);
    EXPECT_NEAR(arrow.at("angle").get<float>(), 0.f, 10.f);
    GameObject* shown = f.panel().findArrows->children().at(0).get();
    EXPECT_TRUE(shown->activeSelf());
    EXPECT_FALSE(f.panel().findArrows->children().at(1)->activeSelf());

    // And down-left when it lies there.
    tilt->setPosition(framed + glm::vec3(-60.f, -60.f, 0.f));
    f.w.frames(1);
    ASSERT_EQ(f.state().at("arrows").size(), 1u);
    EXPECT_NEAR(f.state().at("arrows").at(0).at("angle").get<float>(), -135.f, 10.f);

    // Back on the screen: the arrow goes; with the tile coloured, the state too.
    tilt->setPosition(framed);
    f.w.frames(1);
    EXPECT_TRUE(f.state().at("arrows").empty());
    EXPECT_FALSE(shown->activeSelf());
    tilt->setPosition(framed + glm::vec3(60.f, 0.f, 0.f));
    f.game().colorOneCube(f.last());
    f.w.frames(2);
    EXPECT_TRUE(f.state().at("arrows").empty());
    EXPECT_FALSE(shown->activeSelf());
}

TEST(Find, TheFindStateEndsWithAnotherNumberOrATurnLeavesItOn) {
    Find f(W::layers({{0, 1, 0, 1}, {1}}));
    f.game().colorOneCube(f.game().session().tileAt(0, 0, 0));
    f.w.frames(1);
    ASSERT_TRUE(f.game().FindLastTiles());
    f.w.advance(0.65);
    EXPECT_EQ(f.batch().marks().size(), 1u);
    f.select(1);
    EXPECT_FALSE(f.state().at("active"));
    EXPECT_TRUE(f.batch().marks().empty());

    // A press, then the player turns the model half way: the glide stops
    // where it is and the tiles are called out at once.
    ASSERT_TRUE(f.game().FindLastTiles());
    f.w.advance(0.2);
    Gesture drag;
    drag.deltaPosition = {30.f, 0.f};
    f.game().MoveStop(drag); // the finger that coloured has lifted
    f.game().OnDrag(drag);
    EXPECT_FALSE(f.state().at("glideRunning"));
    EXPECT_TRUE(f.state().at("active"));
    EXPECT_EQ(f.batch().marks().size(), 2u);
    // Leaving the model ends it.
    f.game().ReturnLevelsPanel();
    f.w.frames(2);
    EXPECT_FALSE(f.state().at("active"));
}

} // namespace
} // namespace vb
