/*
 * Drives Transform tweens through a test engine's manager in fixed steps and checks the results
 * part way and at the end. The tests make tweens, advance time with frames() and compare
 * positions, directions, angles or the log. The first update after a tween is made only starts it,
 * which is why the counts read `1 + n`: one start, then n steps of time. Exact comparison is used
 * for end values that must be hit without rounding.
 */
#include "engine/tween/TransformTweens.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/Transform.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/tween/TweenManager.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace vb;

namespace {

constexpr float kStep = 1.f / 48.f;

void expectVec(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class TransformTweensTest : public ::testing::Test {
protected:
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            tweens.update(kStep, kStep);
    }

    Engine e = Engine::forTests(); // its manager is the one tween() uses
    // Members are built in the order written, so the manager comes from an engine that exists and
    // the objects from a scene that exists; the scene is also destroyed before the engine.
    TweenManager& tweens = e.runtime.tweens();
    Scene scene;
    GameObject* parent = scene.createObject("pivot");
    GameObject* child = scene.createObject("model", parent);
    Transform* pivot = parent->transform();
    Transform* model = child->transform();
};

TEST_F(TransformTweensTest, MovesScalesAndOneAxisMoves) {
    pivot->setLocalPosition({10, 0, 0});
    tween(pivot).localMoveY(2.f, 0.5f).ease(Ease::Linear);
    tween(pivot).scaleTo(glm::vec3(3.f), 0.5f).ease(Ease::Linear);
    // In world space, under the moving parent: tweens run in the order they were made.
    tween(model).moveTo({10, 5, 0}, 0.5f).ease(Ease::Linear);
    EXPECT_TRUE(tweens.isTweening(model));
    // 12 steps of 1/48 s are 0.25 s, half of each tween: the pivot's y goes from 0 to 1 and its
    // scale from 1 to 2.
    frames(1 + 12);
    expectVec(pivot->localPosition(), {10, 1, 0});
    expectVec(pivot->localScale(), glm::vec3(2.f));
    frames(12);
    EXPECT_EQ(pivot->localPosition(), glm::vec3(10, 2, 0));
    EXPECT_EQ(pivot->localScale(), glm::vec3(3.f));
    // The pivot is advanced before the model in each update, so the model's world position is
    // written last. In the other order the pivot's final step, 2/24 in y, would carry the model
    // off its end value.
    expectVec(model->position(), {10, 5, 0});
}

TEST_F(TransformTweensTest, FastRotationTakesTheShortestWay) {
    tween(model).localRotateTo({0, 270, 0}, 1.f).ease(Ease::Linear); // -90 the short way
    frames(1 + 24);
    // From 0 towards -90, half way is -45, read back as 315; the long way would give 135 here.
    EXPECT_NEAR(model->localEulerAngles().y, 315.f, 1e-2f);
    frames(24);
    expectVec(model->forward(), {-1, 0, 0});
}

TEST_F(TransformTweensTest, Beyond360TurnsTheAnglesThemselves) {
    // 0 -> 720 about y: two whole turns, passing 360 half way. The fast mode
    // would not move at all (both ends are the same rotation).
    tween(model).localRotateTo({0, 720, 0}, 1.f, RotateMode::FastBeyond360).ease(Ease::Linear);
    std::vector<glm::vec3> forwards;
    frames(1);
    for (int i = 0; i < 8; ++i) {
        frames(6); // an eighth: 90 degrees
        forwards.push_back(model->forward());
    }
    const glm::vec3 expected[] = {{1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 0, 1},  // 90 .. 360
                                  {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 0, 1}}; // 450 .. 720
    for (int i = 0; i < 8; ++i)
        expectVec(forwards[i], expected[i]);
}

TEST_F(TransformTweensTest, RelativeBeyond360IsOneMoreTurn) {
    model->setEulerAngles({0, 30, 0});
    tween(model).rotateTo({0, 360, 0}, 1.f, RotateMode::FastBeyond360).setRelative().ease(Ease::Linear);
    frames(1 + 24);
    // The end is 30 + 360 = 390, so half way is 210 and the end reads back as 30.
    EXPECT_NEAR(model->eulerAngles().y, 210.f, 1e-2f);
    frames(24);
    EXPECT_NEAR(model->eulerAngles().y, 30.f, 1e-2f);
}

TEST_F(TransformTweensTest, PunchEndsExactlyAtTheStart) {
    model->setLocalPosition({1, 2, 3});
    tween(model).punchPosition({0, -15, 0}, 0.17f, 10.f, 1.f).ease(Ease::InOutSine);
    // Four steps are 1/12 s, where a sine of 10 oscillations per second is about -0.87, well away
    // from zero.
    frames(1 + 4);
    EXPECT_NE(model->localPosition(), glm::vec3(1, 2, 3));
    frames(5); // 9 steps: 0.1875 s
    EXPECT_EQ(model->localPosition(), glm::vec3(1, 2, 3));
    EXPECT_FALSE(tweens.isTweening(model));
}

TEST_F(TransformTweensTest, ADestroyedObjectsTweensStopWithAWarning) {
    Log::Capture log;
    tween(model).localMoveTo({0, 5, 0}, 1.f);
    frames(1 + 4);
    scene.destroy(child);
    scene.flushDestroys();
    frames(1);
    EXPECT_EQ(tweens.count(), 0u);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "localMoveTo"));
}

TEST_F(TransformTweensTest, KillAllOfATransform) {
    tween(model).localMoveTo({0, 5, 0}, 1.f);
    tween(model).scaleTo(glm::vec3(2.f), 1.f);
    tween(pivot).scaleTo(glm::vec3(2.f), 1.f);
    frames(1 + 4);
    tweens.killAll(model);
    EXPECT_FALSE(tweens.isTweening(model));
    EXPECT_TRUE(tweens.isTweening(pivot));
}

TEST_F(TransformTweensTest, ANullTransformGivesAnEmptyTweenAndAWarning) {
    Log::Capture log;
    Tween t = tween(nullptr).moveTo({1, 1, 1}, 1.f).ease(Ease::Linear);
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(tweens.count(), 0u);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "moveTo"));
}

} // namespace
