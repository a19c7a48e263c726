#include "engine/core/Scene.hpp"
#include "engine/render/Light.hpp"

#include <gtest/gtest.h>

using namespace vb;

namespace {

TEST(Light, AmbientIsFlatOrASkyEquatorGroundGradient) {
    Light::Ambient a;
    a.setFlat(glm::vec4(204.f / 255.f));
    EXPECT_EQ(a.at({0, 1, 0}), glm::vec3(204.f / 255.f));
    EXPECT_EQ(a.at({0, -1, 0}), glm::vec3(204.f / 255.f));

    const glm::vec4 sky(47 / 255.f, 46 / 255.f, 51 / 255.f, 1),
        equator(178 / 255.f, 176 / 255.f, 170 / 255.f, 1), ground(135 / 255.f, 121 / 255.f, 121 / 255.f, 1);
    a.setGradient(sky, equator, ground);
    const struct {
        glm::vec3 normal;
        glm::vec3 expect;
    } rows[] = {{{0, 1, 0}, glm::vec3(sky)},
                {{0, -1, 0}, glm::vec3(ground)},
                {{1, 0, 0}, glm::vec3(equator)},
                {{0, 0.5f, 0.866f}, (glm::vec3(sky) + glm::vec3(equator)) * 0.5f},
                {{0, -0.5f, 0.866f}, (glm::vec3(ground) + glm::vec3(equator)) * 0.5f}};
    for (const auto& r : rows) {
        const glm::vec3 got = a.at(r.normal);
        EXPECT_NEAR(glm::distance(got, r.expect), 0.f, 1e-5f) << r.normal.y;
    }
}

TEST(Light, MainLightIsTheFirstEnabledOneActiveInTheScene) {
    Scene scene;
    EXPECT_EQ(Light::mainIn(scene), nullptr);
    GameObject* hiddenParent = scene.createObject("story");
    auto* inHidden = scene.createObject("lamp", hiddenParent)->addComponent<Light>();
    hiddenParent->setActive(false);
    auto* off = scene.createObject("off")->addComponent<Light>();
    off->setEnabled(false);
    auto* sun = scene.createObject("sun")->addComponent<Light>();
    EXPECT_EQ(Light::mainIn(scene), sun);
    EXPECT_EQ(inHidden->radiance(), glm::vec3(0.f)) << "switched off with its object";

    sun->color = {1.f, 0.5f, 0.f, 1.f};
    sun->intensity = 0.5f;
    EXPECT_EQ(sun->radiance(), glm::vec3(0.5f, 0.25f, 0.f));
    sun->transform()->setEulerAngles({90, 0, 0}); // pitched down: shines along -y
    EXPECT_NEAR(glm::distance(sun->direction(), glm::vec3(0, -1, 0)), 0.f, 1e-5f);
    hiddenParent->setActive(true);
    EXPECT_EQ(Light::mainIn(scene), inHidden) << "scene order decides";
}

} // namespace
