/*
 * Makes a star twinkle with two independent loops, one on the image's alpha and one on the
 * object's scale. Enabling picks random starting values and launches both; each loop reads the
 * current value, plays two legs and then calls itself again. Disabling kills both loops, which
 * ends the chain.
 */
#include "game/effects/StarFlashEff.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Random.hpp"
#include "engine/core/Transform.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/GraphicTweens.hpp"
#include "engine/ui/Image.hpp"

namespace vb {

void StarFlashEff::onEnable() {
    transform()->setLocalScale(glm::vec3(Random::real(kSmall, kLarge)));
    if (Image* img = gameObject()->getComponent<Image>()) img->color = {1.f, 1.f, 1.f, Random::real(kLow, kHigh)};
    // Both loops read their starting point from the object, so the random values must be in place
    // before they begin.
    flash();
    pulse();
}

void StarFlashEff::onDisable() {
    seq_Alpha.kill();
    seq_Scale.kill();
    // The colour is reset after the fade is killed, so no later step overwrites it. The scale
    // stays as it was, since onEnable picks a new one.
    if (Image* img = gameObject()->getComponent<Image>()) img->color = {1.f, 1.f, 1.f, 1.f};
}

void StarFlashEff::flash() {
    Image* img = gameObject()->getComponent<Image>();
    if (!img) return;
    const float a = img->color.a;
    // The first leg lasts as many seconds as the alpha has to travel: from 0.8 it takes 0.2 s to
    // reach 1. The return ends at 0.5, so the cycles after that take 0.5 + 0.5 = 1 s.
    const bool rise = a < kHigh;
    seq_Alpha = sequence()
                    .setTarget(this)
                    .append(fade(img, rise ? kHigh : kLow, rise ? kHigh - a : a - kLow))
                    .append(fade(img, rise ? kLow : kHigh, kReturn))
                    .appendCallback([this] { flash(); });
}

void StarFlashEff::pulse() {
    Transform* t = transform();
    const float x = t->localScale().x;
    // From 0.5 the scale grows for 1 s and returns in 0.5 s. Such a cycle lasts 1.5 s against the
    // flash's 1 s, so the two drift apart.
    const bool grow = x < kLarge;
    seq_Scale = sequence()
                    .setTarget(this)
                    .append(tween(t).scaleTo(glm::vec3(grow ? kLarge : kSmall), grow ? kLarge - x : x - kSmall))
                    .append(tween(t).scaleTo(glm::vec3(grow ? kSmall : kLarge), kReturn))
                    .appendCallback([this] { pulse(); });
}

bool StarFlashEff::copyTo(GameObject& target) const {
    target.addComponent<StarFlashEff>()->setEnabled(enabled());
    return true;
}

} // namespace vb
