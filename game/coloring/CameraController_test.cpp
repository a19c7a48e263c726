/*
 * Runs a camera controller frame by frame in simulated time and checks where entering, pinching,
 * lifting, tapping and focusing leave it. Apart from the frame rate test, each test builds a Cam,
 * brings it to a starting state and compares the distance, the announced distances, the camera's
 * transform or the running glides with what is expected. A glide takes its first step inside the
 * call that starts it, so some results are checked before another frame runs. settle() then runs
 * frames until the glides have ended.
 */
#include "game/coloring/CameraController.hpp"

#include "engine/core/Transform.hpp"
#include "engine/input/GestureRecognizer.hpp"
#include "engine/runtime/Engine.hpp"
#include "game/coloring/PixelBuilderManager.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include <cmath>

namespace vb {
namespace {

// A camera controller in simulated time (1/48 s a frame), with the
// distances it announced.
struct Cam {
    // Comes first because members are initialised in declaration order: rt refers into e, obj is
    // made in rt's scene and c sits on obj.
    Engine e = Engine::forTests();
    Runtime& rt = e.runtime;
    GameObject* obj = rt.scene.createObject("Main Camera");
    CameraController* c = obj->addComponent<CameraController>();
    std::vector<float> heard;

    Cam() {
        rt.runFrame(); // the first frame: start, and a frame time from now on
        c->OnCameraChanged.add([this](float d) { heard.push_back(d); });
    }
    // Runs frames until no glide runs (at most `limit`); the frames it took.
    int settle(int limit = 1000) {
        // Watches the handles rather than the flags, since a push-in or focus glide ended by
        // turning the model leaves its flag set. If a glide does not end, the loop gives up and
        // returns `limit`, so a caller's upper bound on the frames fails instead of the test
        // hanging.
        int n = 0;
        while (n < limit && (c->pushingCor || c->focusingCor || c->jumpMax_cor || c->jumpMin_cor)) {
            rt.runFrame();
            ++n;
        }
        return n;
    }
    float cameraZ() const { return obj->transform()->position().z; }
};

TEST(CameraController, EnteringASceneClampsTheDistanceAndPlacesTheCamera) {
    struct Case {
        float asked, got;
    };
    for (const Case& c : {Case{30, 50}, Case{400, 250}, Case{120, 120}}) {
        Cam cam;
        // Tilted to begin with, so that the zero angles below show that entering removes the
        // rotation.
        cam.obj->transform()->setLocalEulerAngles({10, 20, 30});
        cam.c->EnterScene(c.asked);
        EXPECT_EQ(cam.c->distance(), c.got);
        EXPECT_EQ(cam.c->cameraFocusDistance, c.got);
        EXPECT_EQ(cam.heard, std::vector<float>{c.got});
        EXPECT_EQ(cam.obj->transform()->position(), glm::vec3(0, 0, -c.got));
        EXPECT_EQ(cam.obj->transform()->localEulerAngles(), glm::vec3(0.f));
        EXPECT_FALSE(cam.c->NeedFocus());
        EXPECT_FALSE(cam.c->PushCamera());
    }
}

TEST(CameraController, ItSetsTheGamesFrameRateWhenItStarts) {
    Engine e = Engine::forTests();
    Runtime& rt = e.runtime;
    // Differs from 48 and is set before the component exists, so the controller itself has to
    // replace it.
    rt.clock.setTargetFrameRate(30);
    rt.scene.createObject("Main Camera")->addComponent<CameraController>();
    rt.runFrame();
    EXPECT_EQ(rt.clock.targetFrameRate(), 48);
}

TEST(CameraController, ZoomGrowsStiffBeyond200AndBelow60) {
    struct Case {
        float from, step, to;
    };
    // A growing step above 200 is scaled by (300 - from) / 100, a shrinking one below 60 by (from
    // - 40) / 20. At 290 a step of 0.5 counts as 0.05 and still lands past 300, at 304.5. At 30
    // the factor is -0.5, so a step of -0.1 moves the camera out to 31.5.
    const Case cases[] = {
        {250, 0.1f, 262.5f}, // 250 × (1 + 0.1 × 50 / 100)
        {100, 0.1f, 110},    {290, 0.5f, 304.5f}, {300, 0.3f, 300},
        {50, -0.1f, 47.5f},  // 50 × (1 − 0.1 × 10 / 20)
        {40, -0.1f, 40},     {100, -0.1f, 90},     {30, -0.1f, 31.5f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.from << " by " << k.step);
        Cam cam;
        cam.c->FocusCamera(120, 10); // a running glide gives way to the fingers
        // Set after FocusCamera, whose first step has already put the rate at 10 and moved the
        // distance. The 10 expected below therefore comes from ScaleWithCamera, and the starting
        // distance has to be set here too.
        cam.c->focusSpeed = 3;
        cam.c->setDistance(k.from);
        cam.obj->transform()->setLocalEulerAngles({0, 0, 15});
        cam.heard.clear();
        cam.c->ScaleWithCamera(k.step);
        EXPECT_NEAR(cam.c->distance(), k.to, 1e-3f);
        EXPECT_EQ(cam.heard.size(), 1u);
        EXPECT_NEAR(cam.cameraZ(), -k.to, 1e-3f);
        EXPECT_NEAR(cam.obj->transform()->localEulerAngles().z, 15, 1e-3f) << "the rotation is left alone";
        EXPECT_FALSE(cam.c->focusingCor);
        EXPECT_EQ(cam.c->focusSpeed, 10);
    }
}

TEST(CameraController, LiftingTheFingersSpringsBackIntoTheComfortableRange) {
    struct Case {
        float from, to, firstStep;
        bool moves;
    };
    const Case cases[] = {
        {230, 200, 230 - 30 * 7 / 48.f, true}, // the first step pulls by 7 frame times
        {55, 60, 55 + 5 * 7 / 48.f, true},
        {120, 120, 120, false},
        {200, 200, 200, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.from);
        Cam cam;
        cam.c->setDistance(k.from);
        cam.heard.clear();
        cam.c->touchUpJump();
        // Both conditions are needed: the row resting at 200 has 200 as its target as well, but
        // must start no glide.
        EXPECT_EQ(static_cast<bool>(cam.c->jumpMax_cor), k.moves && k.to == 200);
        EXPECT_EQ(static_cast<bool>(cam.c->jumpMin_cor), k.moves && k.to == 60);
        EXPECT_NEAR(cam.c->distance(), k.firstStep, 1e-3f);
        if (k.moves) {
            // Then 6, then 5 frame times per frame.
            const float second = k.firstStep + (k.to - k.firstStep) * 6 / 48.f;
            // From 230 the call itself reached 225.625; this frame gives about 222.42 and the next
            // about 220.09.
            cam.rt.runFrame();
            EXPECT_NEAR(cam.c->distance(), second, 1e-3f);
            cam.rt.runFrame();
            EXPECT_NEAR(cam.c->distance(), second + (k.to - second) * 5 / 48.f, 1e-3f);
        }
        const int frames = cam.settle();
        EXPECT_LT(frames, 100);
        EXPECT_EQ(cam.c->distance(), k.to) << "exactly";
        EXPECT_EQ(cam.heard.empty(), !k.moves);
        if (k.moves) {
            EXPECT_EQ(cam.heard.back(), k.to);
        }
    }
}

TEST(CameraController, ATapFarOutPushesInToTenBeyondTheNearestDistance) {
    struct Case {
        float from;
        bool pushes;
    };
    // The default focus distance is 120, so 120.05 lies just past the threshold and 100 short of
    // it.
    for (const Case& k : {Case{150, true}, Case{120.05f, true}, Case{100, false}}) {
        SCOPED_TRACE(k.from);
        Cam cam;
        cam.c->setDistance(k.from);
        cam.c->minDistance = 40; // the push-in ends by restoring 50
        cam.c->OnTouchUp();
        EXPECT_EQ(cam.c->PushCamera(), k.pushes);
        cam.settle();
        EXPECT_FALSE(cam.c->PushCamera());
        EXPECT_EQ(cam.c->distance(), k.pushes ? 50.f : k.from) << "minDistance 40 + 10";
        EXPECT_EQ(cam.c->minDistance, k.pushes ? 50.f : 40.f);
        EXPECT_EQ(cam.c->focusSpeed, 10);
    }
    // With the default minDistance of 50 the push-in ends at 50 + 10 = 60. The distance must match
    // exactly, the camera's position only to within 0.1.
    Cam cam;
    cam.c->setDistance(150);
    cam.c->OnTouchUp();
    cam.settle();
    EXPECT_EQ(cam.c->distance(), 60);
    EXPECT_NEAR(cam.cameraZ(), -60, 0.1f);
}

TEST(CameraController, TheFocusGlideReachesItsClampedDistance) {
    struct Case {
        float asked, reached;
    };
    for (const Case& k : {Case{65, 65}, Case{20, 50}, Case{900, 250}}) {
        SCOPED_TRACE(k.asked);
        Cam cam;
        cam.c->setDistance(120);
        cam.c->FocusCamera(k.asked, 3);
        EXPECT_TRUE(cam.c->NeedFocus());
        EXPECT_EQ(cam.c->cameraFocusDistance, k.reached);
        EXPECT_EQ(cam.c->focusSpeed, 10) << "the glide's first step sets its own rate";
        // The first step covers 10/48 of the way to the clamped target: asking for 65 gives about
        // 108.54, and asking for 900 heads for 250 and gives about 147.08.
        EXPECT_NEAR(cam.c->distance(), 120 + (k.reached - 120) * 10 / 48.f, 1e-3f);
        EXPECT_LT(cam.settle(), 200);
        EXPECT_EQ(cam.c->distance(), k.reached);
        EXPECT_FALSE(cam.c->NeedFocus());
    }
}

TEST(CameraController, EachOperationStopsTheGlidesItShould) {
    Cam cam;
    // Lists the running glides in a fixed order, so one string comparison also proves that the
    // others are stopped.
    auto running = [&] {
        return std::string(cam.c->pushingCor ? "push " : "") + (cam.c->focusingCor ? "focus " : "") +
               (cam.c->jumpMax_cor ? "far " : "") + (cam.c->jumpMin_cor ? "near " : "");
    };
    cam.c->setDistance(230);
    cam.c->touchUpJump();
    EXPECT_EQ(running(), "far ");
    cam.c->OnTouchUp(); // 230 is beyond the focus distance
    EXPECT_EQ(running(), "push ");
    cam.c->FocusCamera(100, 10);
    EXPECT_EQ(running(), "focus ");
    EXPECT_FALSE(cam.c->PushCamera());
    cam.c->StopFocus();
    EXPECT_EQ(running(), "");
    EXPECT_FALSE(cam.c->NeedFocus());

    // Entering a scene stops the push-in and the focus glide, not a spring-back.
    cam.c->setDistance(55);
    cam.c->touchUpJump();
    cam.c->FocusCamera(100, 10);
    EXPECT_EQ(running(), "focus near ");
    cam.c->EnterScene(90);
    EXPECT_EQ(running(), "near ");
    cam.c->ScaleWithCamera(0.01f);
    EXPECT_EQ(running(), "");

    // Turning the model ends the push-in and the focus glide by themselves;
    // their flags stay set.
    auto* game = cam.rt.scene.createObject("coloring")->addComponent<PixelBuilderManager>();
    // EnterScene(90) made 90 the focus distance, so a tap at 150 starts the push-in.
    cam.c->setDistance(150);
    cam.c->OnTouchUp();
    cam.rt.runFrame();
    Gesture drag;
    drag.fingerCount = 1; // one finger turning the model
    game->OnDrag(drag);
    ASSERT_TRUE(game->ModelRotating());
    // Taken once the model is turning, to show that the frame which ends the push-in no longer
    // moves the camera.
    const float before = cam.c->distance();
    cam.rt.runFrame();
    EXPECT_EQ(running(), "");
    EXPECT_TRUE(cam.c->PushCamera());
    EXPECT_EQ(cam.c->distance(), before);
    // The model is still turning, so this glide ends at its first step, inside the call: the flag
    // is set, but no handle remains and the distance stays.
    cam.c->FocusCamera(200, 10);
    EXPECT_EQ(running(), "");
    EXPECT_TRUE(cam.c->NeedFocus());
    EXPECT_EQ(cam.c->distance(), before);
}

} // namespace
} // namespace vb
