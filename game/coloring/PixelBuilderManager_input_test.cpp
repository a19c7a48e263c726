// The touch handlers through real gestures: colouring by tapping and sliding,
// turning, tilting, panning, zooming, the camera's answers to lifted fingers,
// the colouring prop's cursor and the focus button.

#include "game/coloring/PixelBuilderManager.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/input/GestureRecognizer.hpp"
#include "engine/platform/Haptics.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/coloring/CameraController.hpp"
#include "game/coloring/ColoringTestWorld.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

namespace vb {
namespace {

using W = ColoringTestWorld;
using P = PointerEvent::Phase;

// Layer 0 is a row of five tiles along x numbered 0 0 1 0 0 (number 0 is
// selected at set-up), layer 1 one voxel. The camera is 120 away; the model
// is tilted by 20° and turned by 330°, as the default view has it.
Shape row() { return W::layers({{0, 0, 1, 0, 0}, {1}}); }

// The colouring scene with the gesture layer running, as the app has it (the
// engine runs the UI's and the gestures' phase every frame).
struct Touch {
    W w;
    // A reference into w's engine, so w has to stay declared above it: members are initialised in
    // declaration order.
    GestureRecognizer& gestures = w.engine.gestures;

    // The story has to be stored before it can be entered. The haptics counters are static, so
    // they are cleared last; a test then counts what its own touches play and nothing from set-up
    // or an earlier test.
    explicit Touch(Shape s = row()) {
        w.putStory(0, std::move(s));
        w.enterStory(0);
        Haptics::resetCounts();
    }
    PixelBuilderManager& game() { return w.game(); }
    CameraController& cam() { return *CameraController::Instance; }
    // One event, then one frame, so the handlers answer before the next event comes. Where two
    // fingers must act in the same frame, the tests queue the first finger directly and use send
    // for the second.
    void send(P phase, glm::vec2 at, int id = 0) {
        w.rt->input.queue(PointerEvent{phase, id, at});
        w.rt->runFrame();
    }
    // Down at the first point, through every point in `steps` frames each, up at the last.
    void slide(const std::vector<glm::vec2>& path, int steps = 1, int id = 0) {
        // The path must not be empty. With a single point the loop below does nothing and the
        // slide is a tap. With steps = 3, a stretch from x 0 to x 30 gives moves at 10, 20 and 30,
        // so the last move lands exactly on the path's point and Up adds no way of its own.
        send(P::Down, path.front(), id);
        for (std::size_t i = 1; i < path.size(); ++i)
            for (int k = 1; k <= steps; ++k)
                send(P::Move, glm::mix(path[i - 1], path[i], static_cast<float>(k) / static_cast<float>(steps)), id);
        send(P::Up, path.back(), id);
    }
    void tap(glm::vec2 at) { slide({at}); }
    // A cell without a screen point fails the test with the reason and yields (0, 0), so the test
    // runs on instead of reading an empty optional.
    glm::vec2 cell(int x, int y = 0, int z = 0) {
        std::string error;
        const auto p = game().cellScreenPoint(x, y, z, error);
        EXPECT_TRUE(p) << error;
        return p.value_or(glm::vec2(0.f));
    }
    // One letter per cell of layer 0, in cell order: C for a coloured cell, T for a tile still
    // open. The row of five starts as TTTTT.
    std::string types() {
        std::string out;
        for (const ShapeDescription& c : game().session().currfilledLayers().at(0)) out += c.isFilled() ? 'C' : 'T';
        return out;
    }
    glm::quat turn() { return game().scene().shapeParentTrans->localRotation(); }
    // The tilt is a negative rotation about x, which the Euler angles report within a full circle:
    // a tilt of 20° reads as 340, and 360 - 340 gives back 20.
    float pitch() { return 360.f - game().scene().rotateFlage->localEulerAngles().x; }
    void settle() {
        // The camera's answers run as routines over several frames. The cap of 1000 frames lets a
        // routine that does not end show up as a failed expectation instead of a hanging test.
        for (int i = 0; i < 1000 && (cam().pushingCor || cam().focusingCor || cam().jumpMax_cor || cam().jumpMin_cor); ++i)
            w.rt->runFrame();
    }
    // Places the camera as a zoom would leave it.
    void zoomTo(float d) {
        cam().setDistance(d);
        cam().changeCamera(d);
    }
};

bool same(glm::quat a, glm::quat b) {
    // q and -q are the same rotation, hence the absolute value. For unit quaternions the dot
    // product is the cosine of half the angle between them, so this limit accepts a difference of
    // about 0.16°.
    return std::abs(glm::dot(a, b)) > 1.f - 1e-6f;
}

TEST(PixelBuilderManagerInput, ASlideFromAMatchingTileColoursEveryMatchingTileItPassesAndNeverTurns) {
    Touch t;
    // The points are taken before the first touch. They stay on their tiles because neither the
    // model nor the camera moves in this test, as the checks below confirm.
    const std::vector<glm::vec2> path{t.cell(0), t.cell(1), t.cell(2), t.cell(3), t.cell(4)};
    const glm::quat before = t.turn();
    const float pitch = t.pitch();
    t.slide(path, 3);
    EXPECT_EQ(t.types(), "CCTCC") << "the tile of number 1 is passed over";
    EXPECT_TRUE(same(t.turn(), before));
    EXPECT_FLOAT_EQ(t.pitch(), pitch);
    // The map has entries for coloured cells alone, so the skipped tile 2 is absent rather than
    // present with false.
    EXPECT_EQ(t.game().session().currLayerStatus(), (std::map<int, bool>{{0, true}, {1, true}, {3, true}, {4, true}}));
    // One knock when the finger lands, one tick on the tile it cannot colour.
    EXPECT_EQ(Haptics::played(HapticKind::MediumImpact), 1);
    // Three moves lie between neighbouring tile centres, so more than one can fall on tile 2. The
    // tick must still come once for the tile, not once per move.
    EXPECT_EQ(Haptics::played(HapticKind::Selection), 1);
    EXPECT_FALSE(t.game().ModelRotating());
    EXPECT_FALSE(t.game().isColoring());
    EXPECT_EQ(t.cam().distance(), 120) << "a colouring touch does not move the camera";
}

TEST(PixelBuilderManagerInput, TheTouchHapticsFollowThePlayersVibrationSwitch) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "vibration on" : "vibration off");
        Touch t;
        PixelBuilderModel::vibrate_on(on);
        t.slide({t.cell(0), t.cell(1), t.cell(2), t.cell(3)}, 3);
        // The path ends on tile 3, so tile 4 stays open in both passes.
        EXPECT_EQ(t.types(), "CCTCT") << "the switch changes nothing but the haptics";
        EXPECT_EQ(Haptics::played(HapticKind::MediumImpact), on ? 1 : 0);
        EXPECT_EQ(Haptics::played(HapticKind::Selection), on ? 1 : 0);
    }
}

TEST(PixelBuilderManagerInput, ASlideFromElsewhereTurnsTheModelAndColoursNothing) {
    struct Case {
        const char* name;
        bool fromTile; // from the tile of the other number; else from empty space
    };
    for (const Case& c : {Case{"from empty space", false}, Case{"from a tile of another number", true}}) {
        SCOPED_TRACE(c.name);
        Touch t;
        std::vector<glm::vec2> path;
        const glm::vec2 start = c.fromTile ? t.cell(2) : t.cell(0) - glm::vec2(300, 0);
        // Both paths cross all five tiles, four of them of the selected number. What lies under
        // the finger when it lands decides between colouring and turning, not what it meets later.
        for (int x : {0, 1, 2, 3, 4}) path.push_back(t.cell(x));
        path.insert(path.begin(), start);
        path.push_back(t.cell(4) + glm::vec2(100, 0));
        const glm::quat before = t.turn();
        const float pitchBefore = t.pitch();
        t.slide(path, 1);
        EXPECT_EQ(t.types(), "TTTTT");
        // The second case first runs back from tile 2 to tile 0 and then forward again. The parts
        // cancel out, so the two ends of the path are enough to work out the turn.
        const glm::vec2 moved = path.back() - path.front();
        // Every pixel of the way counts: 1° of turn per 5 pixels across, 1°
        // of tilt per 5 pixels up.
        const glm::quat expected = before * Transform::fromEuler({0, -moved.x / 5.f, 0});
        // Multiplied on the right, so the turn is about the model's own y axis. A finger moving
        // right turns it in the negative direction: 100 pixels give -20°.
        EXPECT_TRUE(same(t.turn(), expected));
        // One clamp of the whole way equals the handler's clamp per step as long as no step in
        // between reaches 10 or 70.
        EXPECT_NEAR(t.pitch(), std::clamp(pitchBefore - moved.y / 5.f, 10.f, 70.f), 1e-3f);
        EXPECT_FALSE(t.game().ModelRotating());
    }
}

TEST(PixelBuilderManagerInput, TheTiltStaysWithin10And70Degrees) {
    struct Case {
        float up; // pixels the finger moves up
        float pitch;
    };
    // From a tilt of 20: 25 pixels up give 20 - 5 = 15, and 100 down give 20 + 20 = 40. 1000 up
    // would give -180 and stops at 10; 1000 down would give 220 and stops at 70.
    for (const Case& c : {Case{25, 15}, Case{-100, 40}, Case{1000, 10}, Case{-1000, 70}}) {
        SCOPED_TRACE(c.up);
        Touch t;
        ASSERT_FLOAT_EQ(t.pitch(), 20);
        t.slide({{100, 300}, {100, 300 + c.up}});
        EXPECT_NEAR(t.pitch(), c.pitch, 1e-3f);
    }
    // Steps one after another are clamped each time.
    Touch t;
    // The first move would take the tilt to -180 and stops at 10; 50 pixels back then add 10,
    // which makes 20. Clamping just the net 950 pixels would leave it at 10.
    t.slide({{100, 300}, {100, 1300}, {100, 1250}});
    EXPECT_NEAR(t.pitch(), 20, 1e-3f);
}

TEST(PixelBuilderManagerInput, TurningGlidesTheModelTowardItsCentre) {
    Touch t;
    PixelBuilderManager& g = t.game();
    // Both transforms are put off their resting places, since a model already centred would show
    // no glide.
    g.scene().shapes->setLocalPosition({3, 0, 3});
    g.scene().shapeParentTrans->setLocalPosition({0, 2, 0});
    t.send(P::Down, {100, 300});
    // A single move makes a single drag step, so the fraction is applied once and can be checked
    // directly.
    t.send(P::Move, {200, 300});
    // One drag step moves each by 5 × 1/48 of the way.
    const float k = 5.f / 48.f;
    EXPECT_TRUE(glm::all(glm::epsilonEqual(g.scene().shapes->localPosition(), glm::mix(glm::vec3(3, 0, 3), g.modelMiddlePoint(), k), 1e-4f)));
    // The parent rests at its local origin: y goes from 2 to 2 - 10/48, about 1.79.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(g.scene().shapeParentTrans->localPosition(), glm::vec3(0, 2 - 2 * k, 0), 1e-4f)));
    t.send(P::Up, {200, 300});
}

TEST(PixelBuilderManagerInput, ATapFarOutPushesTheCameraInAndATapOnAMatchingTileColours) {
    struct Case {
        const char* name;
        float distance;
        bool onTile;
        float after;
        const char* types;
    };
    const Case cases[] = {
        {"empty space at 150", 150, false, 60, "TTTTT"},
        {"empty space at 100", 100, false, 100, "TTTTT"},
        {"a matching tile at 150", 150, true, 150, "CTTTT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Touch t;
        t.zoomTo(c.distance);
        // Fixes the limit between the cases: 150 lies beyond it and is pushed in to 60, 100 lies
        // within it and stays.
        t.cam().cameraFocusDistance = 120;
        // The tile's point is asked after zoomTo, because the camera's distance changes where the
        // tile appears on the screen.
        t.tap(c.onTile ? t.cell(0) : glm::vec2(100, 300));
        t.settle();
        EXPECT_EQ(t.cam().distance(), c.after);
        EXPECT_EQ(t.types(), c.types);
    }
}

TEST(PixelBuilderManagerInput, PinchesZoomAndLiftedFingersSpringBack) {
    struct Case {
        float from, to; // finger distance
        float spring;   // where the camera comes to rest
    };
    // Fingers together zoom out (beyond 200 it springs back), apart zoom in
    // (below 60 likewise); within the range the camera stays where it is.
    for (const Case& c : {Case{600, 250, 200}, Case{200, 600, 60}, Case{400, 300, -1}}) {
        SCOPED_TRACE(c.to);
        Touch t;
        const glm::vec2 centre(540, 1700);
        const int steps = 6;
        float expected = 120;
        // The first finger is just queued and the second one sent, so both land in the same frame
        // and no one-finger touch starts in between.
        t.w.rt->input.queue(PointerEvent{P::Down, 0, centre - glm::vec2(c.from / 2, 0)});
        t.send(P::Down, centre + glm::vec2(c.from / 2, 0), 1);
        float last = c.from;
        for (int k = 1; k <= steps; ++k) {
            const float d = c.from + (c.to - c.from) * static_cast<float>(k) / steps;
            t.w.rt->input.queue(PointerEvent{P::Move, 0, centre - glm::vec2(d / 2, 0)});
            t.send(P::Move, centre + glm::vec2(d / 2, 0), 1);
            // Up to the threshold the pinch does not count. The way is not lost, though: last
            // still holds the starting distance, so the first step that counts covers all of it.
            if (std::abs(d - c.from) > GestureRecognizer::kDragThreshold) {
                // Positive when the fingers close, which moves the camera away. From 400 to 320
                // pixels the step is 80 / 320 = 0.25, and a distance of 120 becomes 150.
                const float step = -(d - last) / d;
                // Outside 60 to 200 a step that leads further out is weakened: at 250 half of it
                // counts and at 300 nothing, at 50 half and at 40 nothing. The distance before the
                // step decides, so the step that crosses 200 or 60 still counts in full, and a
                // step back toward the range is not weakened.
                expected *= step > 0 && expected > 200 ? 1 + step * (300 - expected) / 100
                            : step <= 0 && expected < 60 ? 1 + (expected - 40) * step / 20
                                                         : 1 + step;
                last = d;
            }
            EXPECT_NEAR(t.cam().distance(), expected, 1e-2f) << "step " << k;
        }
        EXPECT_TRUE(t.game().onPinching());
        // Both fingers lift in one frame, so no single finger is left over to start a drag before
        // the spring is checked.
        t.w.rt->input.queue(PointerEvent{P::Up, 0, centre - glm::vec2(c.to / 2, 0)});
        t.send(P::Up, centre + glm::vec2(c.to / 2, 0), 1);
        EXPECT_FALSE(t.game().onPinching());
        t.settle();
        if (c.spring < 0) {
            // Released within 60 to 200, the camera has nothing to spring back to and keeps the
            // distance the pinch gave it.
            EXPECT_NEAR(t.cam().distance(), expected, 1e-2f);
        } else {
            EXPECT_EQ(t.cam().distance(), c.spring) << "exactly";
        }
    }
}

TEST(PixelBuilderManagerInput, TwoFingersMovingTogetherPanTheModel) {
    Touch t;
    const glm::vec3 before = t.game().scene().rotateFlage->position();
    t.w.rt->input.queue(PointerEvent{P::Down, 10, {400, 1700}});
    t.send(P::Down, {480, 1700}, 11);
    // Both fingers move by (160, -80) and stay 80 pixels apart, so there is no change of distance
    // for a pinch to act on.
    t.w.rt->input.queue(PointerEvent{P::Move, 10, {560, 1620}});
    t.send(P::Move, {640, 1620}, 11);
    EXPECT_TRUE(t.game().onMoving());
    t.w.rt->input.queue(PointerEvent{P::Up, 10, {560, 1620}});
    t.send(P::Up, {640, 1620}, 11);
    // 80 pixels make one world unit here: 160 / 80 = 2 across and -80 / 80 = -1 in height.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(t.game().scene().rotateFlage->position(), before + glm::vec3(2, -1, 0), 1e-4f)));
    EXPECT_EQ(t.cam().distance(), 120) << "a pan is no pinch, and its release is within range";
}

TEST(PixelBuilderManagerInput, AWheelNotchZoomsByATenthAndTheNextTouchStillColours) {
    Touch t;
    t.w.rt->input.queue(WheelEvent{{100, 300}, 1.f});
    t.w.rt->runFrame();
    EXPECT_NEAR(t.cam().distance(), 108, 1e-3f);
    t.w.rt->input.queue(WheelEvent{{100, 300}, -1.f});
    t.w.rt->runFrame();
    // The tenth is taken from the current distance, so a notch in and a notch out do not cancel:
    // 120 becomes 108, and 108 × 1.1 is 118.8.
    EXPECT_NEAR(t.cam().distance(), 118.8f, 1e-3f);
    // A wheel has no finger to lift, so its zoom must leave no gesture open that would swallow
    // this tap. The cell's point is asked anew, since the distance has changed.
    t.tap(t.cell(1));
    EXPECT_EQ(t.types(), "TCTTT");
}

TEST(PixelBuilderManagerInput, TheColouringPropColoursAnyTileUnderItsCursor) {
    Touch t;
    // Set on the session directly instead of through OnColoringPropStart, so no countdown runs and
    // the pins stay as they were.
    t.game().session().propClicked_Coloring(true);
    GameObject* cursor = t.game().scene().prop_Using.get();
    const glm::vec2 at = t.cell(2);
    // Checked while the finger is still down: the prop colours on landing, not on release.
    t.send(P::Down, at);
    EXPECT_EQ(t.types(), "TTCTT") << "number 1, though 0 is selected";
    ASSERT_TRUE(cursor->activeSelf());
    const glm::vec3 p = cursor->transform()->position();
    EXPECT_FLOAT_EQ(p.z, -8);
    // Under the finger: on the line from the camera through the touch point.
    const glm::vec3 s = Camera::main()->worldToScreenPoint(glm::vec3(p.x, p.y, 0));
    EXPECT_NEAR(s.x, at.x, 0.05f);
    EXPECT_NEAR(s.y, at.y, 0.05f);
    t.send(P::Up, at);
    EXPECT_FALSE(cursor->activeSelf());
}

TEST(PixelBuilderManagerInput, TheFocusButtonTurnsTheModelBackAndRefocusesTheCamera) {
    Touch t;
    PixelBuilderManager& g = t.game();
    // 300 pixels across and 100 down: the model turns by -60° and its tilt goes from 20 to 40.
    t.slide({{100, 300}, {400, 200}}); // turned and tilted
    g.scene().rotateFlage->setPosition({1, 2, 0});
    g.scene().shapes->setLocalPosition({3, 0, 3});
    t.zoomTo(180);
    g.OnFocusCameraClick();
    // Half a second brings the model back. The camera refocuses in a routine of its own, which
    // settle waits for below.
    t.w.advance(0.5);
    // 340 about x is the default tilt of 20, as pitch() reads it.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(g.scene().rotateFlage->localEulerAngles(), glm::vec3(340, 0, 0), 1e-3f)));
    EXPECT_TRUE(glm::all(glm::epsilonEqual(g.scene().rotateFlage->position(), glm::vec3(0, 1, 0), 1e-4f)));
    EXPECT_TRUE(same(g.scene().shapeParentTrans->localRotation(), Transform::fromEuler({0, -330, 0})));
    EXPECT_TRUE(glm::all(glm::epsilonEqual(g.scene().shapes->localPosition(), g.modelMiddlePoint(), 1e-4f)));
    t.settle();
    EXPECT_EQ(t.cam().distance(), 120);
}

TEST(PixelBuilderManagerInput, LeavingTheModelRemovesTheHandlers) {
    Touch t;
    // Shows that handlers were there before; without this the zeros below would prove nothing.
    EXPECT_EQ(t.gestures.touchHeld.count(), 1u);
    EXPECT_EQ(t.gestures.dragEnd.count(), 1u);
    // Asked while the model is still there, as the point depends on its cells.
    const glm::vec2 at = t.cell(0);
    t.game().ReturnLevelsPanel();
    for (Event<const Gesture&>* e : {&t.gestures.touchHeld, &t.gestures.touchUp, &t.gestures.drag,
                                     &t.gestures.twoFingerDrag, &t.gestures.pinch, &t.gestures.dragEnd})
        EXPECT_EQ(e->count(), 0u);
    // A touch where a tile used to be must find no handler and leave the camera alone.
    t.tap(at);
    EXPECT_EQ(t.cam().distance(), 120);
}

} // namespace
} // namespace vb
