/*
 * Fills one story card and decides which of its boxes show. Init stores the story and its lock
 * state, wires the tap and ends in showState; refresh runs showState alone, so it picks up new
 * progress or a coin unlock without touching icons or handlers. Progress is asked from
 * ResourcesManager by story name at each draw, and without one the card shows "0/0" and an empty
 * fill.
 */
#include "game/pages/HomeCardController.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "game/story/ResourcesManager.hpp"

#include <string>

namespace vb {

namespace {

// Null for an unset text and for a text without a parent; show() then skips the box.
GameObject* boxOf(const Ref<Text>& text) {
    Text* t = text.get();
    return t ? t->gameObject()->parent() : nullptr;
}

void show(GameObject* obj, bool on) {
    if (obj) obj->setActive(on);
}

} // namespace

void HomeCardController::Init(const StoryInfo& s, const StoryData& storyData, bool unlocked,
                              std::function<void()> onClick) {
    isUnlocked = unlocked;
    story = s;
    if (Image* icon = storyIcon.get()) icon->setSprite(storyData.story_icon);
    if (Image* gray = story_gray.get()) gray->setSprite(storyData.story_gray);
    show(fingerDot.get(), false);
    if (Button* b = button.get()) {
        // The page calls Init again on each later showing, so the old handler goes first;
        // otherwise one tap would run several.
        b->onClick.clear();
        if (onClick) b->onClick.add(std::move(onClick));
    }
    showState();
}

void HomeCardController::refresh() { showState(); }

void HomeCardController::DoFingetTutor() { show(fingerDot.get(), true); }

float HomeCardController::fill() const {
    const ResourcesManager* res = ResourcesManager::Instance.get();
    if (!res) return 0.f;
    const int models = res->storyModesCount(story.storyName);
    // Also keeps the division below from dividing by zero. With 2 of 4 models finished the result
    // is 0.5.
    if (models <= 0) return 0.f;
    return static_cast<float>(res->storyFinishedModeCount(story.storyName)) / static_cast<float>(models);
}

void HomeCardController::showState() {
    const ResourcesManager* res = ResourcesManager::Instance.get();
    const bool finished = res && res->isFinished(story.storyName);
    const bool bought = res && res->hasUnlockedByCoin(story.storyName);
    if (Text* t = progressText.get())
        t->text = res ? std::to_string(res->storyFinishedModeCount(story.storyName)) + "/" +
                            std::to_string(res->storyModesCount(story.storyName))
                      : "0/0";
    if (Text* t = storyName.get()) t->text = story.storyName;
    if (Text* t = priceText.get()) t->text = std::to_string(story.unlockPrice);

    GameObject* lock = _lock.get();
    GameObject* priceBox = boxOf(priceText);
    GameObject* progressBox = boxOf(progressText);
    GameObject* flag = statusFlage.get();
    if (isUnlocked) {
        // Finished outranks the price: a finished coin story shows its flag even if it was never
        // bought.
        const bool waitsForCoins = !finished && story.isCoinUnlock && !bought;
        show(lock, waitsForCoins);
        show(priceBox, waitsForCoins);
        show(progressBox, !finished && !waitsForCoins);
        show(flag, finished);
    } else {
        // A locked coin story keeps its lock as it was: its price is the news.
        if (!story.isCoinUnlock) show(lock, true);
        show(priceBox, story.isCoinUnlock);
        show(progressBox, false);
        show(flag, false);
    }

    const float amount = fill();
    if (Image* g = gradientColor.get()) {
        // A tween still running on this image could overwrite the amount set below.
        TweenManager::current().killAll(g);
        g->setFillAmount(0.f);
    }
    gameObject()->setActive(true);
    if (Image* g = gradientColor.get()) g->setFillAmount(amount);
    if (Image* icon = storyIcon.get()) icon->setFillAmount(amount);
}

nlohmann::json HomeCardController::inspectState() const {
    auto shown = [](const GameObject* o) { return o && o->activeSelf(); };
    // The card does not know its id; HomePageManager::inspectState replaces the -1 with the real
    // one.
    return {{"storyId", -1},
            {"name", story.storyName},
            {"unlocked", isUnlocked},
            {"lock", shown(_lock.get())},
            {"price", story.isCoinUnlock ? story.unlockPrice : 0},
            {"priceShown", shown(boxOf(priceText))},
            {"progress", progressText.get() ? progressText.get()->text : std::string()},
            {"progressShown", shown(boxOf(progressText))},
            {"finished", shown(statusFlage.get())},
            {"fill", fill()},
            {"finger", shown(fingerDot.get())}};
}

} // namespace vb
