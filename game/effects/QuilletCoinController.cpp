/*
 * Keeps a label equal to the coin balance while its object is enabled. Enabling reads the store
 * and subscribes to its change event; each event then passes through onCoinChanged, which pops and
 * sounds on a gain, to show, which writes the number and the label. A shared list, joined in awake
 * and left in onDestroy, lets other code and the driver find a counter without holding one.
 */
#include "game/effects/QuilletCoinController.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/Text.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/common/MusicController.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace vb {

namespace {

// Every counter that has woken, for the driver.
std::vector<Ref<QuilletCoinController>>& counters() {
    static std::vector<Ref<QuilletCoinController>> all;
    return all;
}

nlohmann::json inspectShownCounter() {
    // shownCounter has already dropped the dead references from the list, so the front one read
    // below is a live counter that is merely hidden.
    if (QuilletCoinController* c = QuilletCoinController::shownCounter()) return c->inspectState();
    auto& all = counters();
    return all.empty() ? nlohmann::json(nullptr) : all.front()->inspectState();
}

} // namespace

QuilletCoinController* QuilletCoinController::shownCounter() {
    auto& all = counters();
    std::erase_if(all, [](const Ref<QuilletCoinController>& c) { return !c; });
    for (const auto& c : all)
        if (c->isActiveAndEnabled()) return c.get();
    return nullptr;
}

void QuilletCoinController::awake() {
    counters().emplace_back(this);
    Automation::addInspect("QuilletCoinController", inspectShownCounter);
}

void QuilletCoinController::onEnable() {
    // This goes to show and not to onCoinChanged, so coins gained while the counter was hidden
    // appear without a pop or a sound.
    show(PixelBuilderModel::CointNumber());
    PixelBuilderModel::OnCoinChanged.add([this](int to) { onCoinChanged(to); }, this);
}

void QuilletCoinController::onDisable() {
    // Completed, not killed: the pop ends at scale 1, whereas a kill halfway would leave the
    // counter enlarged, at 1.1 for example.
    aniSeq.complete();
    TweenManager::current().killAll(transform());
    PixelBuilderModel::OnCoinChanged.removeOwner(this);
}

void QuilletCoinController::onDestroy() {
    PixelBuilderModel::OnCoinChanged.removeOwner(this);
    std::erase_if(counters(), [this](const Ref<QuilletCoinController>& c) { return !c || c.get() == this; });
}

void QuilletCoinController::onCoinChanged(int to) {
    // The event carries the value as written; the store keeps no balance
    // below 0, and neither does the counter.
    const int balance = std::max(0, to);
    if (balance > currNumber) {
        MusicController::PlayMusicByName("flystar");
        // A pop still running is brought to its end first, so that gains in quick succession each
        // pop from scale 1.
        aniSeq.complete();
        Transform* t = transform();
        aniSeq = sequence()
                     .setTarget(t)
                     .append(tween(t).scaleTo(glm::vec3(kPopScale), kPopUp).ease(Ease::OutQuad))
                     .append(tween(t).scaleTo(glm::vec3(1.f), kPopDown).ease(Ease::OutQuad));
    }
    // This must follow the comparison above, because show overwrites currNumber.
    show(balance);
}

void QuilletCoinController::show(int balance) {
    currNumber = balance;
    if (Text* t = coinNumber.get()) t->text = std::to_string(balance);
}

nlohmann::json QuilletCoinController::inspectState() const {
    return {{"shown", isActiveAndEnabled()},
            {"currNumber", currNumber},
            {"text", coinNumber ? coinNumber->text : std::string()},
            {"path", gameObject()->path()}};
}

} // namespace vb
