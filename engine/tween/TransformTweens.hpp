#pragma once
// TransformTweens: the tweens of a Transform, made on the current TweenManager.
//
//   tween(rotateFlage).moveTo(modelInitialPos, 0.09f).ease(Ease::Linear);
//   tween(shapes).localRotateTo({0, -ry, 0}, 0.1f);
//   tween(shapeParentTrans).rotateTo({0, 360, 0}, 5.f, RotateMode::FastBeyond360)
//       .setRelative().ease(Ease::Linear).delay(0.2f);           // one more full turn
//   tween(pointer).punchPosition({0, -15, 0}, 0.17f, 10.f, 1.f);
//
// Each tween's target key is the Transform and its life token the Transform's,
// so TweenManager::killAll(transform) stops them and a destroyed object's
// tweens stop by themselves. Angles are Euler degrees (z, then x, then y). A
// null transform logs a warning and gives an empty Tween.

#include "engine/tween/Tween.hpp"

#include <glm/glm.hpp>

namespace vb {

class Transform;

enum class RotateMode {
    Fast,          // the shortest way to the rotation the angles give
    FastBeyond360, // the Euler angles themselves: 0 to 720 turns twice
};

class TransformTweens {
public:
    explicit TransformTweens(Transform* transform) : transform_(transform) {}

    // World position.
    Tween moveTo(glm::vec3 position, float duration);
    Tween moveX(float x, float duration);
    Tween moveY(float y, float duration);
    Tween moveZ(float z, float duration);
    // Position relative to the parent.
    Tween localMoveTo(glm::vec3 localPosition, float duration);
    Tween localMoveX(float x, float duration);
    Tween localMoveY(float y, float duration);
    Tween localMoveZ(float z, float duration);
    Tween scaleTo(glm::vec3 localScale, float duration);
    // World rotation to these Euler angles.
    Tween rotateTo(glm::vec3 eulerDegrees, float duration, RotateMode mode = RotateMode::Fast);
    Tween localRotateTo(glm::vec3 eulerDegrees, float duration, RotateMode mode = RotateMode::Fast);
    // Shakes the local position (see TweenManager::punch) and ends exactly where it began.
    Tween punchPosition(glm::vec3 punch, float duration, float vibrato = 10.f, float elasticity = 1.f);

private:
    Tween axisMove(bool local, int axis, float value, float duration, const char* id);
    Tween rotate(bool local, glm::vec3 eulerDegrees, float duration, RotateMode mode, const char* id);
    bool present(const char* id) const;

    Transform* transform_;
};

inline TransformTweens tween(Transform* transform) {
    return TransformTweens(transform);
}

} // namespace vb
