/*
 * Turns requests to move, scale, rotate or shake a Transform into tweens on the current
 * TweenManager. A maker first checks the pointer through present(), then registers a getter, a
 * setter and an end value or punch, and gives the tween its own name as id. Single-axis moves
 * share axisMove and rotations share rotate, where a flag picks world or local space. The
 * Transform is not touched during these calls: the getter is read when the tween starts, and the
 * setter writes on the updates that play it.
 */
#include "engine/tween/TransformTweens.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/tween/TweenManager.hpp"

namespace vb {

bool TransformTweens::present(const char* id) const {
    if (!transform_) Log::warning("tween '{0}' not made: the transform is gone", id);
    return transform_ != nullptr;
}

Tween TransformTweens::moveTo(glm::vec3 position, float duration) {
    if (!present("moveTo")) return {};
    // The lambdas capture this copy of the pointer, not `this`: the TransformTweens that tween()
    // returns is a temporary and may be gone before the first update calls them.
    Transform* t = transform_;
    return tweenTo(
               t, [t] { return t->position(); }, [t](glm::vec3 p) { t->setPosition(p); }, position, duration)
        .setId("moveTo");
}

Tween TransformTweens::localMoveTo(glm::vec3 localPosition, float duration) {
    if (!present("localMoveTo")) return {};
    Transform* t = transform_;
    return tweenTo(
               t, [t] { return t->localPosition(); }, [t](glm::vec3 p) { t->setLocalPosition(p); },
               localPosition, duration)
        .setId("localMoveTo");
}

Tween TransformTweens::moveX(float x, float duration) {
    return axisMove(false, 0, x, duration, "moveX");
}
Tween TransformTweens::moveY(float y, float duration) {
    return axisMove(false, 1, y, duration, "moveY");
}
Tween TransformTweens::moveZ(float z, float duration) {
    return axisMove(false, 2, z, duration, "moveZ");
}
Tween TransformTweens::localMoveX(float x, float duration) {
    return axisMove(true, 0, x, duration, "localMoveX");
}
Tween TransformTweens::localMoveY(float y, float duration) {
    return axisMove(true, 1, y, duration, "localMoveY");
}
Tween TransformTweens::localMoveZ(float z, float duration) {
    return axisMove(true, 2, z, duration, "localMoveZ");
}

// One axis only: the other two stay free for other tweens and code.
Tween TransformTweens::axisMove(bool local, int axis, float value, float duration, const char* id) {
    if (!present(id)) return {};
    Transform* t = transform_;
    auto get = [t, local] { return local ? t->localPosition() : t->position(); };
    auto set = [t, local, axis, get](float v) {
        // Reads the whole vector again at each step and replaces one component, so changes made to
        // the other two meanwhile survive. With localMoveY(2) from {10, 0, 0}, half way on a
        // linear ease writes {10, 1, 0}.
        glm::vec3 p = get();
        p[axis] = v;
        local ? t->setLocalPosition(p) : t->setPosition(p);
    };
    return tweenTo(
               t, [get, axis] { return get()[axis]; }, set, value, duration)
        .setId(id);
}

Tween TransformTweens::scaleTo(glm::vec3 localScale, float duration) {
    if (!present("scaleTo")) return {};
    Transform* t = transform_;
    return tweenTo(
               t, [t] { return t->localScale(); }, [t](glm::vec3 s) { t->setLocalScale(s); }, localScale,
               duration)
        .setId("scaleTo");
}

Tween TransformTweens::rotateTo(glm::vec3 eulerDegrees, float duration, RotateMode mode) {
    return rotate(false, eulerDegrees, duration, mode, "rotateTo");
}

Tween TransformTweens::localRotateTo(glm::vec3 eulerDegrees, float duration, RotateMode mode) {
    return rotate(true, eulerDegrees, duration, mode, "localRotateTo");
}

Tween TransformTweens::rotate(bool local, glm::vec3 eulerDegrees, float duration, RotateMode mode,
                              const char* id) {
    if (!present(id)) return {};
    Transform* t = transform_;
    // FastBeyond360 interpolates three plain numbers, so whole turns count. The quaternion path
    // below cannot tell 720 from 0, since both angles give the same rotation.
    if (mode == RotateMode::FastBeyond360) {
        return tweenTo(
                   t, [t, local] { return local ? t->localEulerAngles() : t->eulerAngles(); },
                   [t, local](glm::vec3 e) { local ? t->setLocalEulerAngles(e) : t->setEulerAngles(e); },
                   eulerDegrees, duration)
            .setId(id);
    }
    return tweenTo(
               t, [t, local] { return local ? t->localRotation() : t->rotation(); },
               [t, local](glm::quat q) { local ? t->setLocalRotation(q) : t->setRotation(q); },
               Transform::fromEuler(eulerDegrees), duration)
        .setId(id);
}

Tween TransformTweens::punchPosition(glm::vec3 punch, float duration, float vibrato, float elasticity) {
    if (!present("punchPosition")) return {};
    Transform* t = transform_;
    // The punch is an offset in the parent's space, added to the local position read at the start.
    return tweenPunch(
               t, [t] { return t->localPosition(); }, [t](glm::vec3 p) { t->setLocalPosition(p); }, punch,
               duration, vibrato, elasticity)
        .setId("punchPosition");
}

} // namespace vb
