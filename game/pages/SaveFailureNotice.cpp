/*
 * Listens for failed store writes and shows a timed notice for the first of each streak. Show()
 * sets the text, reveals the box and starts a sequence that hides it again.
 */
#include "game/pages/SaveFailureNotice.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/Text.hpp"

namespace vb {

void SaveFailureNotice::awake() {
    if (!claimInstance(this)) return;
    if (GameObject* go = noticeGo.get()) go->setActive(false);
    // The game writes the store on the main thread, so the failure arrives there.
    KeyValueStore::writeFailed.add(
        [this](const KeyValueStore::WriteFailure& failure) {
            if (failure.firstOfStreak) Show(failure.diskFull());
        },
        this);
    // Looks the instance up on each inspect and answers null when there is none.
    Automation::addInspect("SaveFailureNotice", [] {
        return Instance ? Instance->inspectState() : nlohmann::json(nullptr);
    });
}

void SaveFailureNotice::onDestroy() {
    // The listener captures this, so it must not outlive the component.
    KeyValueStore::writeFailed.removeOwner(this);
}

void SaveFailureNotice::Show(bool diskFull) {
    GameObject* go = noticeGo.get();
    if (!go) {
        Log::error("the save notice has no object to show");
        return;
    }
    if (Text* t = noticeText.get()) t->text = diskFull ? kDiskFull : kNotSaved;
    // Without this, a notice shown again after 3 seconds would be hidden by the old wait at second
    // 4, one second into its new showing.
    if (seq_.isActive()) seq_.kill();
    go->setActive(true);
    ++shows_;
    seq_ = sequence().setTarget(this).appendInterval(kShownSeconds).appendCallback([this] {
        if (GameObject* shown = noticeGo.get()) shown->setActive(false);
    });
}

nlohmann::json SaveFailureNotice::inspectState() const {
    const GameObject* go = noticeGo.get();
    return {{"shown", go && go->activeSelf()}, {"text", noticeText ? noticeText->text : std::string()},
            {"shows", shows_}};
}

} // namespace vb
