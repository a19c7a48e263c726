/*
 * Flies coin icons to the counter and pays out an amount in steps as they land. FlyDiamond
 * scatters the icons, moves them under the counter's parent and starts their fade, spin and bob;
 * the end of the bob calls flyHome, and the end of that flight calls arrive, which removes the
 * icon and reports its share. One Flight, held by the tween callbacks, carries the counts and
 * callbacks through all of this and so outlives the call. With no icons or no counter, the whole
 * amount is reported at once.
 */
#include "game/effects/UIUtils.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Random.hpp"
#include "engine/core/Scene.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/GraphicTweens.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "game/common/MusicController.hpp"
#include "game/effects/QuilletCoinController.hpp"

#include <algorithm>

// Index:
//   --- Coin fly ---

namespace vb {

namespace {

using FlightPtr = std::shared_ptr<UIUtils::Flight>;

// Null comes back both for a null object and for one whose transform is not a RectTransform, so
// callers need a single test.
RectTransform* rectOf(GameObject* obj) {
    return obj ? dynamic_cast<RectTransform*>(obj->transform()) : nullptr;
}

// --- Coin fly ---

void payAtOnce(UIUtils::Flight& f) {
    // The counts are closed before the callbacks run, so a callback that looks at the flight finds
    // it finished.
    const int rest = f.propertyAddCnt - f.propertyAdded;
    f.propertyAdded = f.propertyAddCnt;
    f.completeCnt = f.instanceCnt;
    if (f.stepCallback) f.stepCallback(rest);
    if (f.completeCallback) f.completeCallback();
}

void arrive(const FlightPtr& f, const Ref<GameObject>& icon) {
    if (GameObject* obj = icon.get()) {
        // The spin and the fade have timings of their own and may still be running, so they are
        // stopped before their targets are destroyed.
        TweenManager::current().killAll(obj->transform());
        if (Image* img = obj->getComponentInChildren<Image>(true)) TweenManager::current().killAll(img);
        destroy(obj);
    }
    ++f->completeCnt;
    if (f->done()) {
        // The last icon pays what the rounded steps left over: 10 coins on 3 icons go as 3, 3 and
        // then 10 - 6 = 4, so the sum is exact.
        const int rest = f->propertyAddCnt - f->propertyAdded;
        f->propertyAdded = f->propertyAddCnt;
        if (f->stepCallback) f->stepCallback(rest);
        if (f->completeCallback) f->completeCallback();
    } else {
        if (f->stepCallback) f->stepCallback(f->propertyPerStep);
        f->propertyAdded += f->propertyPerStep;
    }
}

// The last leg: from where the bobbing ended straight to the counter.
void flyHome(const FlightPtr& f, const Ref<GameObject>& icon, glm::vec2 lastKnownTarget) {
    RectTransform* rt = rectOf(icon.get());
    if (!rt) return; // destroyed on the way: it never arrives
    // The counter's position is read again here, so one that moved during the bobbing is still
    // met. If it is gone, the icon heads for the place noted at the start.
    const glm::vec2 to = f->target ? f->target->anchoredPosition() : lastKnownTarget;
    tweenTo<glm::vec2>(
        rt, [rt] { return rt->anchoredPosition(); }, [rt](glm::vec2 p) { rt->setAnchoredPosition(p); }, to,
        UIUtils::kFlyTime)
        .ease(Ease::InSine)
        .setId("coin fly home")
        .onComplete([f, icon] { arrive(f, icon); });
}

} // namespace

std::shared_ptr<const UIUtils::Flight> UIUtils::FlyDiamond(GameObject* diamondPrefab, RectTransform* target,
                                                           Canvas* canvas, int instanceCnt, int propertyAddCnt,
                                                           std::function<void(int)> stepCallback,
                                                           std::function<void()> completeCallback) {
    MusicController::PlayMusicByName("statfly");
    auto f = std::make_shared<Flight>();
    f->target = target;
    f->instanceCnt = instanceCnt;
    f->propertyAddCnt = propertyAddCnt;
    f->stepCallback = std::move(stepCallback);
    f->completeCallback = std::move(completeCallback);
    if (instanceCnt < 1) {
        // Nothing to fly, and nothing to divide by: the coins are still owed.
        Log::warning("a coin fly of {0} icons: {1} coins paid at once", instanceCnt, propertyAddCnt);
        payAtOnce(*f);
        return f;
    }
    // Whole division rounds down, and the last arrival makes up the difference. With fewer coins
    // than icons this is 0, and the last icon brings the whole amount.
    f->propertyPerStep = propertyAddCnt / instanceCnt;
    if (!rectOf(diamondPrefab)) {
        Log::error("instance of diamond should be a canvas object typeof(RectTransform)");
        if (f->completeCallback) f->completeCallback();
        return f;
    }
    GameObject* home = target ? target->gameObject()->parent() : nullptr;
    if (!home) {
        Log::warning("no coin counter to fly the coins to: {0} coins paid at once", propertyAddCnt);
        payAtOnce(*f);
        return f;
    }

    // The icons scatter around the canvas when one is given, otherwise around the counter's
    // parent.
    GameObject* start = canvas ? canvas->gameObject() : home;
    const glm::vec2 targetPosition = target->anchoredPosition();
    for (int i = 0; i < instanceCnt; ++i) {
        GameObject* icon = instantiate(*diamondPrefab, start);
        icon->setActive(true);
        RectTransform* rt = rectOf(icon);
        rt->setAnchoredPosition({Random::real(-kSpreadX, kSpreadX), Random::real(-kSpreadY, kSpreadY)});
        // Under the counter's parent with the counter's anchors, where it
        // already is on the screen, so that its anchored position can glide
        // to the counter's.
        rt->setParent(home->transform(), true);
        // An anchored position is measured from the anchors, so changing them can shift the icon.
        // Its local position is noted first and written back afterwards, which leaves the icon in
        // place with an anchored position comparable to the counter's.
        const glm::vec3 here = rt->localPosition();
        rt->anchorMin = target->anchorMin;
        rt->anchorMax = target->anchorMax;
        rt->setLocalPosition(here);
        rt->setLocalEulerAngles({0.f, 0.f, Random::real(0.f, 360.f)});

        const float stagger = kStagger * static_cast<float>(i);
        if (Image* img = icon->getComponentInChildren<Image>(true)) {
            // The icon starts invisible, as its fade waits for a delay that grows with i.
            img->color.a = 0.f;
            fade(img, 1.f, kFadeTime).delay(kFadeDelay + stagger);
        }
        // Relative, so the turn is added to the random angle set above and the icons do not line
        // up.
        tween(rt).localRotateTo({0.f, 0.f, kSpin}, kSpinTime, RotateMode::FastBeyond360).setRelative().ease(Ease::Linear);
        // The reference turns null if the icon is destroyed during the bobbing, which flyHome
        // checks for.
        const Ref<GameObject> ref(icon);
        // The offset is relative to where each icon lies. The delay runs one step behind the
        // fade's stagger: icons 0 and 1 start together, icon 2 one kStagger later, icon 3 two.
        tween(rt)
            .localMoveTo({0.f, -kBob, 0.f}, kBobTime)
            .setRelative()
            .loops(kBobPasses, LoopType::Yoyo)
            .ease(Ease::InOutSine)
            .delay(kStagger * static_cast<float>(std::max(0, i - 1)))
            .onComplete([f, ref, targetPosition] { flyHome(f, ref, targetPosition); });
    }
    return f;
}

// Null when no counter is shown; given to FlyDiamond as its target, that leads to payment at once.
RectTransform* UIUtils::coinCounter() {
    QuilletCoinController* counter = QuilletCoinController::shownCounter();
    return counter ? rectOf(counter->gameObject()) : nullptr;
}

} // namespace vb
