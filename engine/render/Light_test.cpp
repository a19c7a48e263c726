/*
 * Checks the light arithmetic against values worked out by hand, and the choice of lights against
 * small scenes. The ambient and fall-off cases run through tables of inputs and expected results.
 * The main light case changes one scene step by step, so each expectation depends on the switches
 * set before it. The last case fills a RenderContext directly and needs no scene.
 */
#include "engine/core/Scene.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/RenderContext.hpp"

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
    // The poles, the horizon and two slanted normals. The slanted ones have unit length (0.25 +
    // 0.75 = 1), so y = ±0.5 must give an even mix with the equator.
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
    // First in scene order, so only its inactive parent keeps it from being the main light.
    auto* inHidden = scene.createObject("lamp", hiddenParent)->addComponent<Light>();
    hiddenParent->setActive(false);
    // Also ahead of the sun, but ruled out by its own switch while its object stays active.
    auto* off = scene.createObject("off")->addComponent<Light>();
    off->setEnabled(false);
    auto* sun = scene.createObject("sun")->addComponent<Light>();
    EXPECT_EQ(Light::mainIn(scene), sun);
    EXPECT_EQ(inHidden->radiance(), glm::vec3(0.f)) << "switched off with its object";

    sun->color = {1.f, 0.5f, 0.f, 1.f};
    sun->intensity = 0.5f;
    // Halves and quarters are exact in binary, so this can compare for equality; the rotated
    // direction below needs a tolerance.
    EXPECT_EQ(sun->radiance(), glm::vec3(0.5f, 0.25f, 0.f));
    sun->transform()->setEulerAngles({90, 0, 0}); // pitched down: shines along -y
    EXPECT_NEAR(glm::distance(sun->direction(), glm::vec3(0, -1, 0)), 0.f, 1e-5f);
    hiddenParent->setActive(true);
    EXPECT_EQ(Light::mainIn(scene), inHidden) << "scene order decides";
}

TEST(Light, PointLightsFallOffSmoothlyToNothingAtTheirRange) {
    const struct {
        float distance, range, expect;
    } rows[] = {
        {0.f, 10.f, 1.f},         {5.f, 10.f, 0.5625f},   // (1 - 0.25)²
        {9.f, 10.f, 0.0361f},     {10.f, 10.f, 0.f},      // gone at the range
        {12.f, 10.f, 0.f},        {1.f, 2.f, 0.5625f},    // only the ratio counts
        {0.f, 0.f, 0.f},          {1.f, -1.f, 0.f},       // no range: no light
    };
    for (const auto& r : rows)
        EXPECT_NEAR(Light::falloff(r.distance, r.range), r.expect, 1e-5f) << r.distance << " of " << r.range;
    // Falling all the way: never brighter further out.
    for (float d = 0.f; d < 10.f; d += 0.25f) EXPECT_GE(Light::falloff(d, 10.f), Light::falloff(d + 0.25f, 10.f));

    Scene scene;
    GameObject* o = scene.createObject("lamp");
    o->transform()->setPosition({0, 3, 0});
    auto* lamp = o->addComponent<Light>();
    lamp->type = Light::Type::Point;
    lamp->range = 4.f;
    lamp->color = {1.f, 0.5f, 0.f, 1.f};
    lamp->intensity = 2.f;
    // The point is 2 below the lamp, half its range of 4, so 0.5625 of the radiance (2, 1, 0)
    // arrives.
    EXPECT_NEAR(glm::distance(lamp->radianceAt({0, 1, 0}), glm::vec3(2.f, 1.f, 0.f) * 0.5625f), 0.f, 1e-5f);
    EXPECT_EQ(Light::mainIn(scene), nullptr) << "a point light is never the main light";
    lamp->setEnabled(false);
    // Measured at the lamp's own position, where the fall-off is 1, so the zero can only come from
    // the switch.
    EXPECT_EQ(lamp->radianceAt({0, 3, 0}), glm::vec3(0.f)) << "switched off, it gives nothing";
    lamp->setEnabled(true);
    lamp->type = Light::Type::Directional;
    EXPECT_EQ(lamp->radianceAt({0, 3, 0}), glm::vec3(0.f));
    EXPECT_EQ(Light::mainIn(scene), lamp);
}

TEST(Light, AMeshGetsTheStrongestPointLightsThatReachIt) {
    RenderContext ctx;
    // A sphere of radius 1 at the origin; lights along +x.
    ctx.pointLights = {
        {{3.f, 0, 0}, glm::vec3(1.f), 3.f},   // 2 from the sphere: 0.31
        {{10.f, 0, 0}, glm::vec3(9.f), 5.f},  // 9 away, out of its range
        {{1.5f, 0, 0}, glm::vec3(0.5f), 2.f}, // 0.5 away: 0.88 × 0.5
        {{0.f, 0, 0}, glm::vec3(0.2f), 1.f},  // inside: full, but faint
        {{2.f, 0, 0}, glm::vec3(4.f), 4.f},   // 1 away: 0.88 × 4, the strongest
        {{0.f, 2, 0}, glm::vec3(0.1f), 2.f},  // 1 away: 0.56 × 0.1, fifth
    };
    // Distance counts from the sphere's surface, and strength is fall-off times colour: 3.52,
    // 0.44, 0.31 and 0.2 are kept in that order, and 0.056 is the one too many. The light with
    // colour 9 is left out because its range of 5 ends short of the sphere.
    const auto picked = ctx.pointLightsFor({0, 0, 0}, 1.f);
    ASSERT_EQ(picked.size(), static_cast<std::size_t>(Light::kMaxPointLights));
    const glm::vec3 expect[] = {{2.f, 0, 0}, {1.5f, 0, 0}, {3.f, 0, 0}, {0.f, 0, 0}};
    for (std::size_t i = 0; i < picked.size(); ++i) EXPECT_EQ(picked[i].position, expect[i]) << i;
    EXPECT_TRUE(ctx.pointLightsFor({100, 0, 0}, 1.f).empty()) << "none reach a mesh far away";
}

} // namespace
