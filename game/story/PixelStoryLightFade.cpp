/*
 * Pulses a light with one low-then-high sequence at a time, whose completion starts the next while
 * the component is active and enabled. Disabling kills the running sequence, which ends the chain.
 * Unset bounds derive from the intensity read at waking, so that must happen before the first
 * pulse.
 */
#include "game/story/PixelStoryLightFade.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/render/Light.hpp"
#include "engine/tween/TweenManager.hpp"

namespace vb {

float PixelStoryLightFade::lowIntensity() const {
    return minIntensity > 0.f ? minIntensity : base_ * kLowFactor;
}

float PixelStoryLightFade::highIntensity() const {
    return maxIntensity > 0.f ? maxIntensity : base_ * kHighFactor;
}

void PixelStoryLightFade::awake() {
    if (const Light* light = gameObject()->getComponent<Light>()) base_ = light->intensity;
}

void PixelStoryLightFade::onEnable() {
    pulse();
}

void PixelStoryLightFade::onDisable() {
    seq.kill();
    seq = Sequence();
}

void PixelStoryLightFade::pulse() {
    Light* light = gameObject()->getComponent<Light>();
    if (!light) return;
    Ref<Light> ref(light);
    auto get = [ref] { return ref ? ref->intensity : 0.f; };
    auto set = [ref](float v) {
        if (ref) ref->intensity = v;
    };
    Ref<PixelStoryLightFade> self(this);
    seq = sequence().setTarget(this);
    seq.append(tweenTo<float>(light, get, set, lowIntensity(), kStepSeconds))
        .append(tweenTo<float>(light, get, set, highIntensity(), kStepSeconds))
        .onComplete([self] {
            // The component may be gone by now, so it is reached through the Ref.
            PixelStoryLightFade* me = self.get();
            if (!me) return;
            me->seq = Sequence();
            if (me->isActiveAndEnabled()) me->pulse();
        });
}

bool PixelStoryLightFade::copyTo(GameObject& target) const {
    auto* copy = target.addComponent<PixelStoryLightFade>();
    copy->minIntensity = minIntensity;
    copy->maxIntensity = maxIntensity;
    return true;
}

} // namespace vb
