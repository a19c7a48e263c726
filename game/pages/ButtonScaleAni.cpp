#include "game/pages/ButtonScaleAni.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Mask.hpp"
#include "engine/ui/RectTransform.hpp"

namespace vb {

void ButtonScaleAni::onEnable() {
    // The streak stays inside what holds it: the button, or a shaped part of
    // it that masks it already (a round button's disc).
    GameObject* holder = _light && _light->gameObject()->parent() ? _light->gameObject()->parent() : gameObject();
    if (!holder->getComponent<Mask>()) holder->addComponent<Mask>();
    if (GameObject* mark = adMark.get()) mark->setActive(false);
    if (Transform* desp = adDesp.get()) desp->setLocalPosition(glm::vec3(0.f));
    if (Image* light = _light.get()) {
        light->setNativeSize();
        _y = light->transform()->localPosition().y;
    }
    // A loop still finishing its cycle from the last showing would run on
    // beside the new one.
    pulseSeq_.kill();
    sweepSeq_.kill();
    stop = false;
    pulse();
    sweep();
}

void ButtonScaleAni::onDisable() {
    stop = true;
}

void ButtonScaleAni::onDestroy() {
    // Only its own loops: the rest of the game's tweens play on.
    pulseSeq_.kill();
    sweepSeq_.kill();
}

void ButtonScaleAni::pulse() {
    if (!needDoScale) return;
    ++pulses_;
    Transform* t = transform();
    Ref<ButtonScaleAni> self(this);
    pulseSeq_ = sequence();
    pulseSeq_
        .append(tween(t).scaleTo(glm::vec3(kPulseScale), 0.4f))
        .appendInterval(0.15f)
        .append(tween(t).scaleTo(glm::vec3(1.f), 0.6f))
        .ease(easyType)
        .onComplete([self] {
            if (ButtonScaleAni* me = self.get(); me && !me->stop) me->pulse();
        });
}

float ButtonScaleAni::sweepX() const {
    const auto* button = dynamic_cast<const RectTransform*>(transform());
    const Image* light = _light.get();
    const float buttonWidth = button ? button->rect().width : 0.f;
    const RectTransform* streak = light ? light->rectTransform() : nullptr;
    return buttonWidth * 0.5f + (streak ? streak->rect().width * 0.5f : 0.f);
}

void ButtonScaleAni::sweep() {
    Image* light = _light.get();
    if (!light) return;
    ++sweeps_;
    Transform* streak = light->transform();
    const float x = sweepX();
    streak->setLocalPosition({-x, _y, 0.f});
    Ref<ButtonScaleAni> self(this);
    Ref<Image> lightRef(light);
    sweepSeq_ = sequence();
    sweepSeq_
        .appendInterval(0.4f)
        .append(tween(streak).localMoveX(x, 1.2f).ease(Ease::InQuint))
        .onComplete([self, lightRef, x] {
            ButtonScaleAni* me = self.get();
            Image* l = lightRef.get();
            if (!me || !l) return;
            l->transform()->setLocalPosition({-x, me->_y, 0.f});
            if (!me->stop) me->sweep();
        });
}

} // namespace vb
