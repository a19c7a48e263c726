#pragma once
// Tweens of a UI graphic's colour, made on the current TweenManager. The
// graphic is the target key, so TweenManager::completeAll(graphic) and
// killAll(graphic) reach them, and they stop by themselves when the graphic
// is destroyed.
//
//   fadeColor(cover, {1, 1, 1, 1}, 1.f / 3.f).ease(Ease::InQuad);   // to opaque white
//   fade(icon, 0.f, 0.1f);                                          // only the alpha

#include "engine/tween/TweenManager.hpp"
#include "engine/ui/Graphic.hpp"

#include <glm/vec4.hpp>

namespace vb {

inline Tween fadeColor(Graphic* graphic, glm::vec4 to, float seconds) {
    return tweenTo<glm::vec4>(
        graphic, [graphic] { return graphic->color; }, [graphic](glm::vec4 c) { graphic->color = c; }, to, seconds);
}

inline Tween fade(Graphic* graphic, float alpha, float seconds) {
    return tweenTo<float>(
        graphic, [graphic] { return graphic->color.a; }, [graphic](float a) { graphic->color.a = a; }, alpha,
        seconds);
}

} // namespace vb
