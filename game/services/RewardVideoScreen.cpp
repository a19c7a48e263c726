/*
 * Polls the ad service in lateUpdate and mirrors it: the clip is shown or hidden first, then
 * countdown, bar, coin and stars are set from real time. The parts it draws are optional, and each
 * is tested before use.
 */
#include "game/services/RewardVideoScreen.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/Clock.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "game/common/I18n.hpp"
#include "game/services/OvixADManager.hpp"

#include <cmath>

namespace vb {

void RewardVideoScreen::awake() {
    // Holds a Ref rather than a bare pointer, so an inspect without a live screen answers null.
    Automation::addInspect("RewardVideoScreen", [self = Ref<RewardVideoScreen>(this)] {
        return self ? self->inspectState() : nlohmann::json(nullptr);
    });
}

void RewardVideoScreen::lateUpdate() {
    OvixADManager* ads = OvixADManager::Instance.get();
    const bool playing = ads && ads->isShowing();
    GameObject* screen = clip.get();
    if (!screen) return;
    if (!playing) {
        if (screen->activeSelf()) screen->setActive(false);
        return;
    }
    const double now = Clock::current().realtimeSinceStartup();
    if (!screen->activeSelf()) {
        screen->setActive(true);
        // Read only on the step from hidden to shown; the floor of 0.01 keeps the bar's division
        // away from zero.
        length_ = std::max(ads->remaining(), 0.01f);
        startedAt_ = now;
    }
    const float left = ads->remaining();
    const float t = static_cast<float>(now - startedAt_);
    // Rounded up: 2.1 s left reads 3.
    if (Text* c = countdown.get())
        c->text = left > 0.f ? I18n::Instance().__("Reward in") + " " + std::to_string(static_cast<int>(std::ceil(left)))
                             : I18n::Instance().__("Reward earned!");
    // With a length of 4 s and 1 s left, the fill is 1 - 1/4 = 0.75.
    if (Image* b = bar.get()) b->setFillAmount(1.f - left / length_);
    // The clip: the coin turns (its width follows the cosine of its turn) and
    // bounces; the stars pulse one after the other.
    if (GameObject* c = coin.get()) {
        Transform* tr = c->transform();
        const float turn = std::cos(t * 3.f);
        tr->setLocalScale({std::max(std::abs(turn), 0.08f), 1.f, 1.f});
        tr->setLocalPosition({0.f, 120.f + 40.f * std::abs(std::sin(t * 2.2f)), 0.f});
    }
    for (std::size_t i = 0; i < stars.size(); ++i)
        if (GameObject* s = stars[i].get()) {
            // Neighbouring stars are 1.3 radians apart; the scale swings between 0.2 and 1.0.
            const float phase = t * 2.5f + static_cast<float>(i) * 1.3f;
            s->transform()->setLocalScale(glm::vec3(0.6f + 0.4f * std::sin(phase)));
        }
}

nlohmann::json RewardVideoScreen::inspectState() const {
    // While hidden, countdown and bar keep their last values, since lateUpdate returns before
    // writing them.
    const GameObject* screen = clip.get();
    return {{"shown", screen && screen->activeSelf()},
            {"countdown", countdown ? countdown->text : std::string()},
            {"bar", bar ? bar->fillAmount() : 0.f}};
}

} // namespace vb
