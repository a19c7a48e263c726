#include "engine/core/Scene.hpp"
#include "engine/core/Transform.hpp"

#include <gtest/gtest.h>
#include <glm/gtc/epsilon.hpp>

using namespace vb;

namespace {

void expectVec(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Transform, EulerAppliesZThenXThenY) {
    // Forward (+z) turned 90° about y points right (+x); about x it points down.
    expectVec(Transform::fromEuler({0, 90, 0}) * glm::vec3(0, 0, 1), {1, 0, 0});
    expectVec(Transform::fromEuler({90, 0, 0}) * glm::vec3(0, 0, 1), {0, -1, 0});
    expectVec(Transform::fromEuler({0, 0, 90}) * glm::vec3(1, 0, 0), {0, 1, 0});
    // +x stays on the x axis under the x turn, then y turns it to -z (y first
    // and x second would give +y).
    expectVec(Transform::fromEuler({90, 90, 0}) * glm::vec3(1, 0, 0), {0, 0, -1});
    // z then x: +x turned 90 about z is +y; then 90 about x it is +z.
    expectVec(Transform::fromEuler({90, 0, 90}) * glm::vec3(1, 0, 0), {0, 0, 1});
}

TEST(Transform, EulerReadsBackInZeroTo360) {
    struct Case {
        glm::vec3 in, out;
    };
    const Case cases[] = {
        {{10, 400, -30}, {10, 40, 330}},
        {{-10, 0, 0}, {350, 0, 0}},
        {{30, 45, 60}, {30, 45, 60}},
        {{0, -90, 0}, {0, 270, 0}},
        {{0, 720, 0}, {0, 0, 0}},
        {{350, 10, 5}, {350, 10, 5}},
    };
    for (const Case& c : cases) {
        Scene scene;
        Transform* t = scene.createObject("t")->transform();
        t->setLocalEulerAngles(c.in);
        const glm::vec3 e = t->localEulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.f);
            EXPECT_LT(e[i], 360.f);
        }
        // 0 and 360 are the same angle: compare on the circle.
        for (int i = 0; i < 3; ++i) {
            float d = std::fmod(std::abs(e[i] - c.out[i]), 360.f);
            EXPECT_LT(std::min(d, 360.f - d), 1e-3f) << "axis " << i << " of (" << c.in.x << "," << c.in.y << ","
                                                      << c.in.z << ")";
        }
    }
    // Gimbal lock (x = 90) still gives the same rotation back.
    const glm::quat q = Transform::fromEuler({90, 30, 20});
    const glm::quat back = Transform::fromEuler(Transform::toEuler(q));
    EXPECT_GT(std::abs(glm::dot(q, back)), 0.9999f);
}

TEST(Transform, WorldAndLocalUnderRotatedScaledParent) {
    Scene scene;
    GameObject* parent = scene.createObject("parent");
    GameObject* child = scene.createObject("child", parent);
    Transform* p = parent->transform();
    Transform* c = child->transform();
    p->setLocalPosition({10, 0, 0});
    p->setLocalEulerAngles({0, 90, 0});
    p->setLocalScale({2, 2, 2});
    c->setLocalPosition({0, 0, 1});

    // Local +z of the parent is world +x, scaled by 2.
    expectVec(c->position(), {12, 0, 0});
    expectVec(c->forward(), {1, 0, 0});
    expectVec(c->lossyScale(), {2, 2, 2});

    c->setPosition({10, 4, 0});
    expectVec(c->localPosition(), {0, 2, 0});
    expectVec(p->inverseTransformPoint(p->transformPoint({1, 2, 3})), {1, 2, 3});

    c->setRotation(Transform::fromEuler({0, 180, 0}));
    expectVec(c->localEulerAngles(), {0, 90, 0}, 1e-3f);
}

TEST(Transform, ReparentKeepsWorldPositionRotationScale) {
    Scene scene;
    Transform* a = scene.createObject("a")->transform();
    Transform* b = scene.createObject("b")->transform();
    Transform* c = scene.createObject("c", a->gameObject())->transform();
    a->setLocalPosition({1, 2, 3});
    a->setLocalEulerAngles({0, 45, 0});
    b->setLocalPosition({-5, 0, 0});
    b->setLocalEulerAngles({30, 0, 0});
    b->setLocalScale({0.5f, 0.5f, 0.5f});
    c->setLocalPosition({0, 1, 2});

    const glm::vec3 pos = c->position();
    const glm::quat rot = c->rotation();
    c->setParent(b);
    EXPECT_EQ(c->parent(), b);
    expectVec(c->position(), pos);
    EXPECT_GT(std::abs(glm::dot(c->rotation(), rot)), 0.9999f);
    expectVec(c->lossyScale(), {1, 1, 1});

    c->setParent(nullptr, false);
    EXPECT_EQ(c->parent(), nullptr);
    expectVec(c->position(), c->localPosition());
}

} // namespace
