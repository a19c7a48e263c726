#include "game/coloring/CameraController.hpp"

#include "engine/core/Transform.hpp"
#include "engine/platform/Runtime.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(CameraController, EnteringASceneClampsTheDistanceAndPlacesTheCamera) {
    struct Case {
        float asked, got;
    };
    for (const Case& c : {Case{30, 50}, Case{400, 250}, Case{120, 120}}) {
        Runtime rt({.simulated = true});
        GameObject* cam = rt.scene.createObject("Main Camera");
        auto* controller = cam->addComponent<CameraController>();
        std::vector<float> heard;
        controller->OnCameraChanged.add([&](float d) { heard.push_back(d); });
        cam->transform()->setLocalEulerAngles({10, 20, 30});
        controller->EnterScene(c.asked);
        EXPECT_EQ(controller->distance(), c.got);
        EXPECT_EQ(controller->cameraFocusDistance, c.got);
        EXPECT_EQ(heard, std::vector<float>{c.got});
        EXPECT_EQ(cam->transform()->position(), glm::vec3(0, 0, -c.got));
        EXPECT_EQ(cam->transform()->localEulerAngles(), glm::vec3(0.f));
        EXPECT_FALSE(controller->NeedFocus());
        EXPECT_FALSE(controller->PushCamera());
    }
}

TEST(CameraController, ItSetsTheGamesFrameRateWhenItStarts) {
    Runtime rt({.simulated = true});
    rt.clock.setTargetFrameRate(30);
    rt.scene.createObject("Main Camera")->addComponent<CameraController>();
    rt.runFrame();
    EXPECT_EQ(rt.clock.targetFrameRate(), 48);
}

} // namespace
} // namespace vb
