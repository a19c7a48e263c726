/*
 * Arms a timer on each enable that deactivates the object when it runs out, and drops it on
 * disable, so that no earlier showing cuts a later one short.
 */
#include "game/effects/PixelColoringEffectController.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/tween/TweenManager.hpp"

namespace vb {

void PixelColoringEffectController::onEnable() {
    lifeTimeSequ.kill();
    lifeTimeSequ = sequence().setTarget(this).appendInterval(kLifeTime).appendCallback([this] {
        gameObject()->setActive(false);
    });
}

void PixelColoringEffectController::onDisable() {
    lifeTimeSequ.kill();
}

// Only the enabled flag is carried over; a copy arms its own timer when it is enabled.
bool PixelColoringEffectController::copyTo(GameObject& target) const {
    target.addComponent<PixelColoringEffectController>()->setEnabled(enabled());
    return true;
}

} // namespace vb
