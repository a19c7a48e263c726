/*
 * Checks clip sampling and clip time on their own first, then the component on a scene object.
 * Both tests use the same four-key clip, whose channels are keyed at different times, so holding,
 * skipping and interpolating can each be told apart.
 */
#include "engine/core/Scene.hpp"
#include "engine/tween/Animation.hpp"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

using namespace vb;

namespace {

constexpr std::nullopt_t no = std::nullopt;
AnimationKey key(float t, std::optional<glm::vec3> p, std::optional<glm::vec3> r, std::optional<glm::vec3> s) {
    return {t, p, r, s};
}

// Position keys at 0, 1 and 3 s; rotation only at 1 and 2 s; scale never.
AnimationClip clip() {
    AnimationClip c;
    // One second longer than the last key, which leaves 3 to 4 s for testing that the last values
    // are held.
    c.duration = 4.f;
    c.keys = {key(0.f, glm::vec3(0, 0, 0), no, no), key(1.f, glm::vec3(2, 0, 0), glm::vec3(0, 0, 0), no),
              key(2.f, no, glm::vec3(0, 360, 0), no), key(3.f, glm::vec3(2, 4, 0), no, no)};
    return c;
}

TEST(Animation, EachChannelInterpolatesBetweenTheKeysThatCarryIt) {
    const AnimationClip c = clip();
    const struct {
        float t;
        glm::vec3 position;
        std::optional<glm::vec3> rotation;
    } rows[] = {
        {0.f, {0, 0, 0}, glm::vec3(0, 0, 0)},     // rotation holds its first key before it
        {0.5f, {1, 0, 0}, glm::vec3(0, 0, 0)},
        {1.f, {2, 0, 0}, glm::vec3(0, 0, 0)},
        {1.5f, {2, 1, 0}, glm::vec3(0, 180, 0)},  // position skips the rotation-only key
        {2.f, {2, 2, 0}, glm::vec3(0, 360, 0)},   // beyond 360: a whole turn
        {3.f, {2, 4, 0}, glm::vec3(0, 360, 0)},
        {4.f, {2, 4, 0}, glm::vec3(0, 360, 0)},   // both hold their last key
    };
    for (const auto& r : rows) {
        const AnimationClip::Pose p = c.sample(r.t);
        // Asserts before the dereferences below, since reading an empty optional is undefined.
        ASSERT_TRUE(p.position && p.rotation) << r.t;
        EXPECT_NEAR(glm::distance(*p.position, r.position), 0.f, 1e-5f) << r.t;
        // Looser than for position because neighbouring floats near 360 are already about 3e-5
        // apart.
        EXPECT_NEAR(glm::distance(*p.rotation, *r.rotation), 0.f, 1e-4f) << r.t;
        EXPECT_FALSE(p.scale) << "no key carries scale";
    }
    // Two keys at one time: a jump, the later one wins from that time on.
    AnimationClip jump;
    // At 0.5 both middle keys qualify and the later one, 5, becomes the start of the next stretch;
    // at 0.75 that gives halfway from 5 to 7, so 6.
    jump.keys = {key(0.f, no, no, glm::vec3(1)), key(0.5f, no, no, glm::vec3(2)), key(0.5f, no, no, glm::vec3(5)),
                 key(1.f, no, no, glm::vec3(7))};
    EXPECT_NEAR(jump.sample(0.25f).scale->x, 1.5f, 1e-5f);
    EXPECT_NEAR(jump.sample(0.5f).scale->x, 5.f, 1e-5f);
    EXPECT_NEAR(jump.sample(0.75f).scale->x, 6.f, 1e-5f);
    EXPECT_FALSE(AnimationClip{}.sample(0.3f).position) << "no keys: nothing to set";
}

TEST(Animation, LoopsOrStopsAtTheEndAndIsOffUntilSwitchedOn) {
    const struct {
        bool loop;
        double elapsed;
        float expect;
    } times[] = {{true, 0.0, 0.f},  {true, 1.5, 1.5f}, {true, 4.0, 0.f},  {true, 9.5, 1.5f},
                 {false, 1.5, 1.5f}, {false, 4.0, 4.f}, {false, 9.5, 4.f}, {true, -1.0, 0.f}};
    // The last row has a negative elapsed time, which clipTime turns into 0 rather than wrapping
    // backwards.
    for (const auto& r : times) {
        AnimationClip c = clip();
        c.loop = r.loop;
        EXPECT_FLOAT_EQ(c.clipTime(r.elapsed), r.expect) << r.loop << " " << r.elapsed;
    }

    Scene scene;
    GameObject* o = scene.createObject("windmill");
    // No key of the clip gives this position, so a single applied pose would show.
    o->transform()->setLocalPosition({9, 9, 9});
    auto* a = o->addComponent<Animation>();
    a->clip = clip();
    EXPECT_FALSE(a->enabled()) << "off until the game switches it on";
    scene.update();
    scene.update();
    EXPECT_EQ(o->transform()->localPosition(), glm::vec3(9, 9, 9)) << "an animation that is off moves nothing";

    a->play();
    EXPECT_TRUE(a->enabled());
    EXPECT_EQ(o->transform()->localPosition(), glm::vec3(0, 0, 0)) << "play starts at the first key";
    for (int i = 0; i < 10; ++i) a->advance(0.5f); // 5 s: once round and 1 s into the next
    // 5 s wraps to 1 s, where the position key is (2, 0, 0).
    EXPECT_NEAR(glm::distance(o->transform()->localPosition(), glm::vec3(2, 0, 0)), 0.f, 1e-5f);
    EXPECT_NEAR(o->transform()->localScale().x, 1.f, 1e-6f) << "an unkeyed channel is left alone";

    a->clip.loop = false;
    a->play();
    // 10 s in all, well past the 4 s end, so advance has to clamp many times over.
    for (int i = 0; i < 20; ++i) a->advance(0.5f);
    EXPECT_NEAR(glm::distance(o->transform()->localPosition(), glm::vec3(2, 4, 0)), 0.f, 1e-5f);
    EXPECT_DOUBLE_EQ(a->elapsed(), 4.0) << "a clip that does not loop stays at its end";

    // A copy carries the clip and the switch.
    GameObject* other = scene.createObject("copy");
    ASSERT_TRUE(a->copyTo(*other));
    auto* b = other->getComponent<Animation>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->clip, a->clip);
    // Still on after the clip has ended: reaching the end does not disable the component.
    EXPECT_TRUE(b->enabled());
}

} // namespace
