/*
 * Plays a one-line toast as a tween sequence: put the text in, reset the position, wait, rise,
 * hide. Show with a text only sets it and goes on to the plain Show, which ends a running sequence
 * before it builds the next.
 */
#include "game/pages/TipsManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/Text.hpp"

namespace vb {

void TipsManager::awake() {
    if (!claimInstance(this)) return;
    if (TipsGo) TipsGo->setActive(false);
    Automation::addInspect("TipsManager", [] {
        return Instance ? Instance->inspectState() : nlohmann::json(nullptr);
    });
}

void TipsManager::Show(const std::string& text) {
    // Without a text object the new words are dropped and the toast still appears.
    if (Text* t = tipsText.get()) t->text = text;
    Show();
}

void TipsManager::Show() {
    GameObject* toast = TipsGo.get();
    if (!toast) {
        Log::error("the toast has no object to show");
        return;
    }
    // Finishing the running toast hides it; the new one starts from the start.
    if (seq.isActive()) seq.complete();
    seq = Sequence();
    Transform* t = toast->transform();
    // The rise goes to an absolute y of 100, so a toast left up there would not move at all.
    t->setLocalPosition({0.f, 0.f, 0.f});
    toast->setActive(true);
    ++shows_;
    seq = sequence().setTarget(this);
    // Visible for 0.6 + 0.5 = 1.1 s in all.
    seq.appendInterval(0.6f).append(tween(t).localMoveY(100.f, 0.5f)).appendCallback([this] {
        GameObject* go = TipsGo.get();
        if (!go) return;
        TweenManager::current().completeAll(go->transform());
        go->setActive(false);
    });
}

nlohmann::json TipsManager::inspectState() const {
    const GameObject* toast = TipsGo.get();
    return {{"shown", toast && toast->activeSelf()},
            {"text", tipsText ? tipsText->text : std::string()},
            {"shows", shows_}};
}

} // namespace vb
