// The story page's reward tip: after a story's finish show it offers 30
// coins, or 90 with a reward video. The video button pops in at once; the
// "no thanks" button shows only after 5 s. The coins fly to the counter and
// each arriving coin pays its share; the reward is paid once per showing of
// the page (`clickable`).

#include "game/pages/StoryPageManager.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/routine/Awaitables.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/ui/Button.hpp"
#include "game/effects/UIUtils.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/pages/TipsManager.hpp"
#include "game/services/OvixADManager.hpp"
#include "game/services/StatisticsController.hpp"

namespace vb {

namespace {

// The button is resolved from its Ref only after the wait, so one destroyed in the meantime is
// skipped and not reached through a stale pointer.
Routine showNoThanksLater(Ref<GameObject> noThanks) {
    co_await seconds(StoryPageManager::kNoThanksSeconds);
    if (GameObject* b = noThanks.get()) b->setActive(true);
}

// Clears the earlier listeners before adding, because OnStoryFinishedEffEnd binds again whenever
// it runs; otherwise one tap would run the handler several times. A null object or one without a
// Button is skipped.
void bind(GameObject* obj, std::function<void()> fn, const void* owner) {
    if (!obj) return;
    if (auto* button = obj->getComponent<Button>()) {
        button->onClick.clear();
        button->onClick.add(std::move(fn), owner);
    }
}

} // namespace

// Leaves `clickable` alone: the tip can be on screen while its buttons pay nothing, unless the
// page was armed beforehand.
void StoryPageManager::OnStoryFinishedEffEnd() {
    GameObject* tip = storyFinishRewardTip.get();
    if (!tip) return;
    GameObject* video = tip->find("bg/video");
    GameObject* noThanks = tip->find("bg/NoThanks btn");
    if (noThanks) noThanks->setActive(false);
    if (video) video->setActive(true);
    // A wait still running from an earlier tip would show the button before this tip's own 5 s are
    // over.
    waitNoThanks.stop();
    waitNoThanks = startRoutine(this, showNoThanksLater(Ref<GameObject>(noThanks)));
    bind(video, [this] { onVideoClick(); }, this);
    bind(noThanks, [this] { onNoThanksClick(); }, this);
    if (video) {
        // Set to zero before the tip is activated, so the button is not seen at full size before
        // it pops in.
        video->transform()->setLocalScale(glm::vec3(0.f));
        tween(video->transform()).scaleTo(glm::vec3(1.f), kVideoPopSeconds).ease(Ease::InOutSine);
    }
    tip->setActive(true);
}

// Readiness is tested before `clickable`. Without a video the toast and the event come on each
// press and the tip stays usable; with one, a press after the choice was made returns early and
// logs nothing.
void StoryPageManager::onVideoClick() {
    if (PixelBuilderModel::isRewardAdReady(kRewardPlacement, true)) {
        if (!clickable) return;
        clickable = false;
        const Ref<StoryPageManager> self(this);
        if (OvixADManager* ads = OvixADManager::Instance.get())
            ads->ShowReward(
                kRewardPlacement,
                [self](bool rewarded) {
                    StoryPageManager* page = self.get();
                    if (!page) return;
                    page->waitNoThanks.stop();
                    if (GameObject* tip = page->storyFinishRewardTip.get()) {
                        for (const char* name : {"bg/video", "bg/NoThanks btn"})
                            if (GameObject* b = tip->find(name)) b->setActive(false);
                    }
                    // A video closed early still pays the plain 30 coins, and the event then
                    // carries the no-thanks product, because that is picked by the multiplier.
                    page->payReward(rewarded ? kVideoMultiplier : 1, false);
                },
                kGameType);
    } else if (TipsManager* tips = TipsManager::Instance.get()) {
        tips->Show();
    }
    if (StatisticsController* stats = StatisticsController::Instance.get())
        stats->LogEvent("game_video_button_click", {{"name", kRewardPlacement}});
}

void StoryPageManager::onNoThanksClick() {
    if (!clickable) return;
    clickable = false;
    payReward(1, true);
}

// Has no guard of its own, so callers clear `clickable` first. The total is 30 x 1 = 30 or 30 x 3
// = 90; `lastReward_`, hiding the tip and the event wait for `done`, which still logs if the page
// is gone by then.
void StoryPageManager::payReward(int multiplier, bool declined) {
    const int total = kRewardCoins * multiplier;
    const Ref<StoryPageManager> self(this);
    auto done = [self, multiplier, total, declined] {
        StoryPageManager* page = self.get();
        if (page) {
            page->lastReward_ = total;
            if (GameObject* tip = page->storyFinishRewardTip.get()) tip->setActive(false);
        }
        if (declined) Log::info("fly complete");
        if (StatisticsController* stats = StatisticsController::Instance.get())
            stats->LogEvent("obtain_coin",
                            {{"product_type", multiplier == kVideoMultiplier ? "scene_reward" : "scene_nothanks_reward"},
                             {"coin_num", total}});
    };
    UIUtils::FlyDiamond(flyCoin.get(), UIUtils::coinCounter(), canvas.get(), kFlyCoinCount, total,
                        [](int step) { PixelBuilderModel::CointNumber(PixelBuilderModel::CointNumber() + step); },
                        done);
}

} // namespace vb
