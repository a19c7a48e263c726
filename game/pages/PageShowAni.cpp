/*
 * Restarts a pop-in scale sequence on the object's transform whenever the component is enabled.
 */
#include "game/pages/PageShowAni.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/tween/TweenManager.hpp"

namespace vb {

void PageShowAni::onEnable() {
    Transform* t = transform();
    // A run left from an earlier enable must end first, or two sequences would write the same
    // scale.
    Ani_Sequ.kill();
    TweenManager::current().killAll(t);
    t->setLocalScale(glm::vec3(kStartScale));
    Ani_Sequ = sequence()
                   .appendInterval(kWait)
                   .append(tween(t).scaleTo({1.05f, 1.f, 1.f}, first))
                   .append(tween(t).scaleTo({0.95f, 1.05f, 1.f}, second))
                   .append(tween(t).scaleTo({1.f, 1.f, 1.f}, third));
}

} // namespace vb
