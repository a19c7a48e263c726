#include "game/effects/UIUtils.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Random.hpp"
#include "engine/core/Scene.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/GraphicTweens.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Mask.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "game/effects/PixelColoringEffectController.hpp"
#include "game/effects/StarFlashEff.hpp"
#include "game/pages/MusicController.hpp"
#include "game/pages/QuilletCoinController.hpp"

#include <algorithm>

// Index:
//   --- Coin fly ---
//   --- Copying a template ---

namespace vb {

namespace {

using FlightPtr = std::shared_ptr<UIUtils::Flight>;

RectTransform* rectOf(GameObject* obj) {
    return obj ? dynamic_cast<RectTransform*>(obj->transform()) : nullptr;
}

// --- Coin fly ---

void payAtOnce(UIUtils::Flight& f) {
    const int rest = f.propertyAddCnt - f.propertyAdded;
    f.propertyAdded = f.propertyAddCnt;
    f.completeCnt = f.instanceCnt;
    if (f.stepCallback) f.stepCallback(rest);
    if (f.completeCallback) f.completeCallback();
}

void arrive(const FlightPtr& f, const Ref<GameObject>& icon) {
    if (GameObject* obj = icon.get()) {
        TweenManager::current().killAll(obj->transform());
        if (Image* img = obj->getComponentInChildren<Image>(true)) TweenManager::current().killAll(img);
        destroy(obj);
    }
    ++f->completeCnt;
    if (f->done()) {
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

    GameObject* start = canvas ? canvas->gameObject() : home;
    const glm::vec2 targetPosition = target->anchoredPosition();
    for (int i = 0; i < instanceCnt; ++i) {
        GameObject* icon = Instantiate(*diamondPrefab, start);
        icon->setActive(true);
        RectTransform* rt = rectOf(icon);
        rt->setAnchoredPosition({Random::real(-kSpreadX, kSpreadX), Random::real(-kSpreadY, kSpreadY)});
        // Under the counter's parent with the counter's anchors, where it
        // already is on the screen, so that its anchored position can glide
        // to the counter's.
        rt->setParent(home->transform(), true);
        const glm::vec3 here = rt->localPosition();
        rt->anchorMin = target->anchorMin;
        rt->anchorMax = target->anchorMax;
        rt->setLocalPosition(here);
        rt->setLocalEulerAngles({0.f, 0.f, Random::real(0.f, 360.f)});

        const float stagger = kStagger * static_cast<float>(i);
        if (Image* img = icon->getComponentInChildren<Image>(true)) {
            img->color.a = 0.f;
            fade(img, 1.f, kFadeTime).delay(kFadeDelay + stagger);
        }
        tween(rt).localRotateTo({0.f, 0.f, kSpin}, kSpinTime, RotateMode::FastBeyond360).setRelative().ease(Ease::Linear);
        const Ref<GameObject> ref(icon);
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

RectTransform* UIUtils::coinCounter() {
    QuilletCoinController* counter = QuilletCoinController::shownCounter();
    return counter ? rectOf(counter->gameObject()) : nullptr;
}

// --- Copying a template ---

namespace {

void copyTransform(const Transform& from, Transform& to) {
    auto* fromRect = dynamic_cast<const RectTransform*>(&from);
    auto* toRect = dynamic_cast<RectTransform*>(&to);
    if (fromRect && toRect) {
        toRect->anchorMin = fromRect->anchorMin;
        toRect->anchorMax = fromRect->anchorMax;
        toRect->pivot = fromRect->pivot;
        toRect->setSizeDelta(fromRect->sizeDelta());
        toRect->setAnchoredPosition(fromRect->anchoredPosition());
        glm::vec3 p = toRect->localPosition();
        p.z = fromRect->localPosition().z;
        toRect->setLocalPosition(p);
    } else {
        to.setLocalPosition(from.localPosition());
    }
    to.setLocalRotation(from.localRotation());
    to.setLocalScale(from.localScale());
}

void copyGraphic(const Graphic& from, Graphic& to) {
    to.color = from.color;
    to.raycastTarget = from.raycastTarget;
    to.setEnabled(from.enabled());
}

// Adds a copy of `c` to `obj`; false for a kind that is not copied.
bool copyComponent(const Component& c, GameObject& obj) {
    if (auto* img = dynamic_cast<const Image*>(&c)) {
        Image* to = obj.addComponent<Image>();
        copyGraphic(*img, *to);
        if (!img->sprite.empty())
            if (std::shared_ptr<Sprite> picture = img->spriteAsset()) to->setSprite(std::move(picture));
        to->sprite = img->sprite;
        to->spriteSize = img->spriteSize;
        to->type = img->type;
        to->fillMethod = img->fillMethod;
        to->fillClockwise = img->fillClockwise;
        to->preserveAspect = img->preserveAspect;
        to->setFillAmount(img->fillAmount());
        return true;
    }
    if (auto* text = dynamic_cast<const Text*>(&c)) {
        Text* to = obj.addComponent<Text>();
        copyGraphic(*text, *to);
        to->text = text->text;
        to->fontSize = text->fontSize;
        to->alignment = text->alignment;
        to->richText = text->richText;
        to->underline = text->underline;
        to->bold = text->bold;
        to->wrap = text->wrap;
        return true;
    }
    if (auto* button = dynamic_cast<const Button*>(&c)) {
        Button* to = obj.addComponent<Button>();
        to->interactable = button->interactable;
        to->setEnabled(button->enabled());
        return true;
    }
    if (dynamic_cast<const Mask*>(&c)) {
        obj.addComponent<Mask>()->setEnabled(c.enabled());
        return true;
    }
    if (dynamic_cast<const StarFlashEff*>(&c)) {
        obj.addComponent<StarFlashEff>()->setEnabled(c.enabled());
        return true;
    }
    if (dynamic_cast<const PixelColoringEffectController*>(&c)) {
        obj.addComponent<PixelColoringEffectController>()->setEnabled(c.enabled());
        return true;
    }
    return false;
}

} // namespace

GameObject* UIUtils::Instantiate(const GameObject& original, GameObject* parent) {
    Scene& scene = original.scene();
    const bool ui = dynamic_cast<const RectTransform*>(original.transform()) != nullptr;
    GameObject* copy = ui ? scene.createObject<RectTransform>(original.name(), parent)
                          : scene.createObject(original.name(), parent);
    // Built while hidden, so that its components wake with everything in place.
    copy->setActive(false);
    copy->layer = original.layer;
    copyTransform(*original.transform(), *copy->transform());
    for (const auto& c : original.components()) {
        if (c.get() == original.transform()) continue;
        if (!copyComponent(*c, *copy))
            Log::warning("copy of {0}: its {1} is not copied", original.path(), c->typeName());
    }
    for (const auto& child : original.children()) Instantiate(*child, copy);
    copy->setActive(original.activeSelf());
    return copy;
}

} // namespace vb
