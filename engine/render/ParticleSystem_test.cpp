/*
 * Checks a ParticleSystem through the particles it holds rather than through drawing: a burst,
 * motion stepped by hand, and playback in a simulated frame loop. The first two tests call emit()
 * directly, the second then advances time with simulate(), and the third leaves that to the
 * Runtime's frames. Random is shared state, so the burst test seeds it right before each of the
 * two emissions it compares.
 */
#include "engine/core/Random.hpp"
#include "engine/core/Scene.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/render/ParticleSystem.hpp"

#include <gtest/gtest.h>

using namespace vb;

namespace {

TEST(ParticleSystem, BurstsDrawEveryParticleFromItsRangesAndTheSeed) {
    Scene scene;
    GameObject* o = scene.createObject("fireworks");
    o->transform()->setPosition({1, 2, 3});
    auto* ps = o->addComponent<ParticleSystem>();
    ps->startSpeed = {4.f, 6.f};
    ps->startLifetime = {1.f, 2.f};
    ps->startSize = {0.1f, 0.3f};
    ps->startColorMin = {1, 0, 0, 1};
    ps->startColorMax = {1, 1, 0, 1};
    ps->coneAngle = 30.f;

    Random::seed(11);
    ps->emit(200);
    ASSERT_EQ(ps->particleCount(), 200u);
    // A copy: it is compared with the second burst after clear() has emptied the system.
    const auto first = ps->particles();
    for (const auto& p : first) {
        EXPECT_EQ(p.position, glm::vec3(1, 2, 3));
        const float speed = glm::length(p.velocity);
        EXPECT_GE(speed, 4.f - 1e-4f);
        EXPECT_LT(speed, 6.f + 1e-4f);
        EXPECT_GE(p.velocity.y / speed, std::cos(glm::radians(30.f)) - 1e-4f) << "within the cone around up";
        EXPECT_GE(p.lifetime, 1.f);
        EXPECT_LT(p.lifetime, 2.f);
        EXPECT_GE(p.size, 0.1f);
        EXPECT_LT(p.size, 0.3f);
        EXPECT_EQ(p.color.r, 1.f);
        EXPECT_EQ(p.color.b, 0.f);
    }
    // The same seed gives the same burst.
    ps->clear();
    Random::seed(11);
    ps->emit(200);
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(ps->particles()[i].velocity, first[i].velocity);

    // 200 particles are alive, so there is room for 50 of the next 100.
    ps->maxParticles = 250;
    ps->emit(100, {0, 0, 0});
    EXPECT_EQ(ps->particleCount(), 250u) << "capped";
}

TEST(ParticleSystem, ParticlesFallFadeAndDie) {
    Scene scene;
    auto* ps = scene.createObject("fx")->addComponent<ParticleSystem>();
    ps->startSpeed = {0.f, 0.f};
    ps->startLifetime = {1.f, 1.f};
    ps->gravity = {0, -10, 0};
    ps->emit(3);
    ps->simulate(0.25f);
    const auto& p = ps->particles().front();
    EXPECT_FLOAT_EQ(p.velocity.y, -2.5f);
    // Velocity moves before position: -10 * 0.25 = -2.5, then -2.5 * 0.25 = -0.625.
    EXPECT_FLOAT_EQ(p.position.y, -0.625f);
    EXPECT_FLOAT_EQ(ps->colorOf(p).a, 0.75f);
    ps->damping = 2.f; // loses half its speed over this step
    ps->simulate(0.25f);
    // Gravity takes -2.5 to -5, then damping removes 2 * 0.25 = half of it.
    EXPECT_FLOAT_EQ(ps->particles().front().velocity.y, -2.5f);
    ps->simulate(0.5f);
    EXPECT_EQ(ps->particleCount(), 0u) << "a life of 1 s is over";
}

TEST(ParticleSystem, PlaysAtItsRateThroughTheFrameLoopAndStopsWhenHidden) {
    Engine e = Engine::forTests({.frames = {.simulated = true, .fixedStep = 0.05}});
    Runtime& rt = e.runtime;
    GameObject* o = rt.scene.createObject("sparkles");
    auto* ps = o->addComponent<ParticleSystem>();
    ps->rateOverTime = 30.f;
    ps->startLifetime = {10.f, 10.f};
    ps->playOnEnable = true;
    // playOnEnable was set after the component was added, so the object goes off and on to enable
    // it again.
    o->setActive(false);
    o->setActive(true);
    ASSERT_TRUE(ps->isPlaying());
    for (int i = 0; i < 20; ++i)
        rt.runFrame(); // 1 s
    EXPECT_NEAR(static_cast<double>(ps->particleCount()), 30.0, 2.0);
    o->setActive(false);
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_FALSE(ps->isPlaying());
}

} // namespace
