/*
 * Covers a page change with an image: Show fades the cover in and runs the caller's callback once
 * it is opaque, and Hide fades it out while a second image flashes. The two share doingSeq, which
 * is active while the cover fades in and tells Hide to wait for the end of that fade.
 */
#include "game/pages/SwitchPagesManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/GraphicTweens.hpp"
#include "engine/ui/Image.hpp"

namespace vb {

namespace {

// White with zero alpha, so a fade to or from kWhite changes only the alpha and never tints the
// page.
constexpr glm::vec4 kClear{1.f, 1.f, 1.f, 0.f};
constexpr glm::vec4 kWhite{1.f, 1.f, 1.f, 1.f};

} // namespace

void SwitchPagesManager::awake() {
    if (!claimInstance(this)) return;
    if (bg) bg->gameObject()->setActive(false);
    Automation::addInspect("SwitchPagesManager", [] {
        // Reads Instance at each call instead of capturing this, so a null instance is reported as
        // null.
        return Instance ? Instance->inspectState() : nlohmann::json(nullptr);
    });
}

void SwitchPagesManager::Show(std::function<void()> onBgWhite) {
    Image* cover = bg.get();
    if (!cover) {
        Log::error("the page transition has no cover: the pages are switched without it");
        // The switch itself must still happen, so the callback runs at once.
        if (onBgWhite) onBgWhite();
        return;
    }
    cover->color = kClear;
    cover->gameObject()->setActive(true);
    if (GameObject* anim = _animation.get()) {
        // Clear until the cover is full: it never shows over the page the
        // cover is still fading in over.
        if (Image* img = anim->getComponent<Image>()) {
            // Ends a flash left from an earlier Hide before the colour is set, or its fade would
            // keep writing over it.
            TweenManager::current().completeAll(img);
            img->color = kClear;
        }
        anim->setActive(true);
    }
    Sequence seq = sequence().setTarget(this);
    seq.append(fadeColor(cover, kWhite, kCoverSeconds).ease(Ease::InQuad));
    seq.appendCallback([this, onBgWhite = std::move(onBgWhite)] {
        // Cleared before onBgWhite runs, so a Hide called from inside it takes the direct path
        // instead of waiting on this sequence.
        doingSeq = Sequence();
        if (GameObject* anim = _animation.get())
            if (Image* img = anim->getComponent<Image>(); img && anim->activeSelf()) img->color = kWhite;
        if (onBgWhite) onBgWhite();
    });
    doingSeq = seq;
}

void SwitchPagesManager::Hide() {
    Image* cover = bg.get();
    if (!cover) return;
    if (doingSeq.isActive()) {
        // The page switch still has to happen behind a full cover, and the
        // mark flashes on that cover, not over the page still showing through.
        doingSeq.onComplete([this] {
            fadeOut(true);
            flashAnimation();
        });
        return;
    }
    // Must follow the doingSeq check: right after Show the cover is still clear although a fade
    // has begun, and returning here would leave it up.
    if (cover->color == kClear) return; // no cover is up
    fadeOut(false);
    flashAnimation();
}

void SwitchPagesManager::fadeOut(bool waitedForCover) {
    Image* cover = bg.get();
    if (!cover) return;
    Tween t = fadeColor(cover, kClear, kCoverSeconds).delay(kUncoverDelay);
    if (waitedForCover) t.ease(Ease::OutSine);
    t.onComplete([this] {
        // Fetched again because the cover may be gone by the time the fade ends.
        if (Image* c = bg.get()) c->gameObject()->setActive(false);
        doingSeq = Sequence();
    });
}

void SwitchPagesManager::flashAnimation() {
    GameObject* anim = _animation.get();
    if (!anim) return;
    Image* img = anim->getComponent<Image>();
    if (!img) return;
    TweenManager::current().completeAll(img);
    img->color = kWhite;
    anim->setActive(true);
    // Stays fully white for 0.1 s, then fades for 0.4 s, so the object is switched off about half
    // a second after the flash starts.
    fadeColor(img, kClear, 0.4f).delay(0.1f).onComplete([this] {
        Log::info("will hide the animation");
        if (GameObject* a = _animation.get()) a->setActive(false);
    });
}

nlohmann::json SwitchPagesManager::inspectState() const {
    const Image* cover = bg.get();
    return {{"bgShown", cover && cover->gameObject()->activeSelf()},
            {"bgAlpha", cover ? cover->color.a : 0.f},
            {"covering", isCovering()},
            {"animationShown", _animation && _animation->activeSelf()}};
}

} // namespace vb
