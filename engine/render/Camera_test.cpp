#include "engine/core/Scene.hpp"
#include "engine/render/Camera.hpp"

#include <gtest/gtest.h>

using namespace vb;

namespace {

TEST(Camera, ProjectsAndCastsRaysInTheLeftHandedFrame) {
    Scene scene;
    GameObject* o = scene.createObject("camera");
    auto* cam = o->addComponent<Camera>();
    EXPECT_EQ(Camera::main(), cam);
    cam->setPixelSize({540, 960});
    o->transform()->setPosition({0, 0, -10}); // on -z looking along +z

    const glm::vec3 centre = cam->worldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(centre.x, 270, 1e-3);
    EXPECT_NEAR(centre.y, 480, 1e-3);
    EXPECT_NEAR(centre.z, 10, 1e-4);
    // +x shows to the right, +y up (pixels have their origin bottom left).
    EXPECT_GT(cam->worldToScreenPoint({1, 0, 0}).x, 270);
    EXPECT_GT(cam->worldToScreenPoint({0, 1, 0}).y, 480);
    // A point at the top edge of a 60 degree view.
    const float top = std::tan(glm::radians(30.f)) * 10.f;
    EXPECT_NEAR(cam->worldToScreenPoint({0, top, 0}).y, 960, 1e-2);

    // A ray through a projected point passes through that point.
    const glm::vec3 p{1.5f, -2.f, 3.f};
    const glm::vec3 s = cam->worldToScreenPoint(p);
    const Ray r = cam->screenPointToRay({s.x, s.y});
    const float t = glm::dot(p - r.origin, r.direction);
    EXPECT_LT(glm::length(r.at(t) - p), 1e-3f);

    // Turned 90 degrees about y the camera looks along +x.
    o->transform()->setPosition({-10, 0, 0});
    o->transform()->setEulerAngles({0, 90, 0});
    EXPECT_NEAR(cam->worldToScreenPoint({0, 0, 0}).z, 10, 1e-4);
    EXPECT_NEAR(cam->worldToScreenPoint({0, 0, 0}).x, 270, 1e-3);
    EXPECT_LT(cam->worldToScreenPoint({0, 0, 1}).x, 270) << "+z is now to the left";
    destroy(o);
    scene.flushDestroys();
    EXPECT_EQ(Camera::main(), nullptr);
}

} // namespace
