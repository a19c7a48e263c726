#pragma once
// Tween: a handle to one value tween (a float, a vector, a colour, a rotation)
// or a punch. Made by TweenManager::to / punch, or by the helpers
// (tweenTo, tween(transform).moveTo...); see engine/tween/TweenManager.hpp.
//
//   Tween t = tweenTo(&cell, [&] { return cell.scale; }, [&](float v) { cell.scale = v; }, 1.f, 0.3f)
//                 .from(0.1f)
//                 .ease(Ease::OutCubic);
//
// The start value is read when the tween starts (after its delay, or when its
// sequence reaches it), so a chained move starts where the previous one ended.
// Unless told otherwise a tween eases with Ease::OutQuad. Values are
// interpolated per component (colours are RGBA floats 0..1); rotations
// (glm::quat) take the shortest way.

#include "engine/tween/TweenHandle.hpp"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <memory>

namespace vb {

template <class T> using TweenGetter = std::function<T()>;
template <class T> using TweenSetter = std::function<void(T)>;

class Tween : public TweenHandle<Tween> {
public:
    using TweenHandle::TweenHandle;

    // Starts from this value instead of the one read at the start. The type
    // must be the one the tween animates.
    Tween& from(float value);
    Tween& from(glm::vec2 value);
    Tween& from(glm::vec3 value);
    Tween& from(glm::vec4 value);
    Tween& from(glm::quat value);
    // The end value is an offset from the start value: added, or for a rotation
    // applied after it (start * end, about the target's own axes).
    Tween& setRelative(bool on = true);

private:
    friend class Sequence;
    template <class T> Tween& setFrom(const T& value);
};

namespace detail {
// T is float, glm::vec2, glm::vec3, glm::vec4 or glm::quat.
template <class T>
std::shared_ptr<TweenNode> makeValueTween(TweenTarget target, TweenGetter<T> getter, TweenSetter<T> setter,
                                          T endValue, float duration);
std::shared_ptr<TweenNode> makePunch(TweenTarget target, TweenGetter<glm::vec3> getter,
                                     TweenSetter<glm::vec3> setter, glm::vec3 punch, float duration,
                                     float vibrato, float elasticity);
} // namespace detail

} // namespace vb
