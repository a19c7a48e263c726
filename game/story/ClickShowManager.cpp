/*
 * Pins pooled hint buttons over points of the 3D scene and plays the story's effects. SetState
 * takes a hidden copy from the pool and appends it and its point to two parallel vectors;
 * placeTips projects each point through the main camera and moves the hint with the same index.
 * Stopping a hint hides the copy and drops the pair, and being hidden is all that marks a copy as
 * free. The two vectors must therefore change together, and nothing else should switch copies on
 * or off. The white cover runs apart from this, as one tween sequence.
 */
#include "game/story/ClickShowManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/GraphicTweens.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vb {

using json = nlohmann::json;

namespace {

void playAll(GameObject* root) {
    if (!root) return;
    for (ParticleSystem* p : root->getComponentsInChildren<ParticleSystem>(true)) p->play();
}

} // namespace

void ClickShowManager::awake() {
    // A second manager stops here, so it neither replaces the inspect entry nor touches the cover.
    if (!claimInstance(this)) return;
    // Looks up Instance at each call instead of capturing this, and answers null when there is
    // none.
    Automation::addInspect("ClickShowManager", [] { return Instance ? Instance->inspectState() : json(nullptr); });
    if (Image* cover = switchBg.get()) cover->gameObject()->setActive(false);
}

void ClickShowManager::onDestroy() {
    // A manager that was refused in awake must not remove the entry of the one in charge.
    if (Instance.get() != this) return;
    Automation::removeInspect("ClickShowManager");
}

// Can run twice, early from SetState and again on the first frame. pooled_ is set before the
// template is checked, so the pool is built once and a missing template is logged once.
void ClickShowManager::start() {
    measureScreen();
    if (pooled_) return;
    pooled_ = true;
    GameObject* tmpl = tipImage.get();
    if (!tmpl) {
        Log::error("the hint manager has no hint template: no tap hints are shown");
        return;
    }
    // Hidden before copying, so that the copies start out hidden and takeTip sees them as free.
    tmpl->setActive(false);
    for (int i = 0; i < kPoolSize; ++i) tipGOs.emplace_back(instantiate(*tmpl, gameObject()));
}

void ClickShowManager::measureScreen() {
    const Canvas* canvas = nullptr;
    for (const GameObject* o = gameObject(); o && !canvas; o = o->parent()) canvas = o->getComponent<Canvas>();
    // Keeps the last measure when there is no canvas, and avoids dividing by a zero scale.
    if (!canvas || canvas->scaleFactor() <= 0.f) return;
    // A 2160x3840 screen at scale factor 2 gives 1080x1920 UI units.
    tipPosScaler = canvas->screenSize() / canvas->scaleFactor();
}

// Returns the first hidden copy, or adds one to the pool when all are in use. The copy is switched
// on at once, which reserves it before the next call. Null means there is no template to copy.
GameObject* ClickShowManager::takeTip() {
    for (const Ref<GameObject>& tip : tipGOs)
        if (tip && !tip->activeSelf()) {
            tip->setActive(true);
            return tip.get();
        }
    GameObject* tmpl = tipImage.get();
    if (!tmpl) return nullptr;
    GameObject* tip = instantiate(*tmpl, gameObject());
    tipGOs.emplace_back(tip);
    tip->setActive(true);
    return tip;
}

void ClickShowManager::SetState(Transform* point, std::function<void()> onClick) {
    if (!point) return;
    if (!pooled_) start(); // asked before its first frame
    GameObject* tip = takeTip();
    if (!tip) return;
    // The same point is not looked up first: a second call for it adds a second hint, and tipOf
    // and stopOneUpdate then find the older one.
    worldPosesOfTip.emplace_back(point);
    activeTipGos.emplace_back(tip);
    // Placed straight away, so a reused copy does not show at its former spot until the next
    // lateUpdate.
    placeTips();
    tip->setActive(true);
    if (Button* b = tip->getComponentInChildren<Button>(true)) {
        // A reused copy still holds the handler of its previous point; without this a tap would
        // run both.
        b->onClick.clear();
        b->onClick.add(std::move(onClick), this);
    }
}

void ClickShowManager::stopOneUpdate(const Transform* point) {
    for (std::size_t i = 0; i < worldPosesOfTip.size(); ++i) {
        if (worldPosesOfTip[i].get() != point) continue;
        if (GameObject* tip = activeTipGos[i].get()) tip->setActive(false);
        worldPosesOfTip.erase(worldPosesOfTip.begin() + static_cast<std::ptrdiff_t>(i));
        activeTipGos.erase(activeTipGos.begin() + static_cast<std::ptrdiff_t>(i));
        // Leaves right after erasing, since the indices have shifted; one call removes one hint at
        // most.
        return;
    }
}

void ClickShowManager::StopUpdate() {
    for (const Ref<GameObject>& tip : activeTipGos)
        if (GameObject* t = tip.get()) t->setActive(false);
    activeTipGos.clear();
    worldPosesOfTip.clear();
}

GameObject* ClickShowManager::getFirstActiveTipImg() const {
    for (const Ref<GameObject>& tip : activeTipGos)
        if (tip && tip->activeSelf()) return tip.get();
    return nullptr;
}

GameObject* ClickShowManager::tipOf(const Transform* point) const {
    for (std::size_t i = 0; i < worldPosesOfTip.size(); ++i)
        if (worldPosesOfTip[i].get() == point) return activeTipGos[i].get();
    return nullptr;
}

void ClickShowManager::placeTips() {
    if (activeTipGos.empty()) return;
    // Measured again on each pass, so hints stay right when the window changes size.
    measureScreen();
    const Camera* cam = Camera::main();
    if (!cam) return;
    for (std::size_t i = 0; i < activeTipGos.size(); ++i) {
        GameObject* tip = activeTipGos[i].get();
        const Transform* point = worldPosesOfTip[i].get();
        auto* rt = tip ? dynamic_cast<RectTransform*>(tip->transform()) : nullptr;
        // A pair whose hint or point is gone is skipped but keeps its index; it leaves the lists
        // when it is stopped.
        if (!rt || !point) continue;
        const glm::vec3 v = cam->worldToViewportPoint(point->position());
        // Viewport (0.5, 0.25) on a 1080x1920 overlay gives the anchored position (540, 480).
        rt->setAnchoredPosition({v.x * tipPosScaler.x, v.y * tipPosScaler.y});
    }
}

void ClickShowManager::lateUpdate() {
    placeTips();
}

void ClickShowManager::ShowClickModeEff(glm::vec3 position) {
    GameObject* eff = clickFinishModeEff.get();
    if (!eff) return;
    // Moved and switched on before playing, so the burst starts at the new place.
    eff->transform()->setPosition(position);
    eff->setActive(true);
    playAll(eff);
}

void ClickShowManager::ShowStoryFinishedEff() {
    playAll(storyFinishedEff.get());
}

void ClickShowManager::ShowStoryFinishedEff1() {
    setShown(storyFinishedEff1, true);
}

void ClickShowManager::StopShowEff1() {
    setShown(storyFinishedEff1, false);
}

void ClickShowManager::showSwitchBg(float interval, std::function<void()> onBgShowed) {
    Image* cover = switchBg.get();
    if (!cover) {
        Log::error("the hint manager has no white cover");
        // Called even without a cover, so that whatever the caller does behind the white still
        // happens.
        if (onBgShowed) onBgShowed();
        return;
    }
    // An earlier run would otherwise go on changing the alpha and hide the cover in the middle of
    // this one.
    coverSeq_.kill();
    cover->color = {1.f, 1.f, 1.f, 0.f};
    cover->gameObject()->setActive(true);
    // The last callback runs long after this call returns, so it checks a Ref instead of trusting
    // the raw pointer.
    Ref<Image> coverRef(cover);
    coverSeq_ = sequence().setTarget(this);
    // With an interval of 0.8 the cover is white at 0.8 s, begins to fade at 1.3 s and hides at
    // 2.1 s.
    coverSeq_.append(fadeColor(cover, {1.f, 1.f, 1.f, 1.f}, interval))
        .appendCallback([onBgShowed = std::move(onBgShowed)] {
            if (onBgShowed) onBgShowed();
        })
        .appendInterval(kCoverHold)
        .append(fadeColor(cover, {1.f, 1.f, 1.f, 0.f}, interval))
        .appendCallback([coverRef] {
            if (coverRef) coverRef->gameObject()->setActive(false);
        });
}

json ClickShowManager::inspectState() const {
    json hints = json::array();
    // Pairs with a vanished hint or point are still listed, with an empty path or zero
    // coordinates, so the driver's indices match the vectors.
    for (std::size_t i = 0; i < activeTipGos.size(); ++i) {
        const GameObject* tip = activeTipGos[i].get();
        const auto* rt = tip ? dynamic_cast<const RectTransform*>(tip->transform()) : nullptr;
        const Transform* point = worldPosesOfTip[i].get();
        hints.push_back({{"point", point ? point->gameObject()->path() : ""},
                         {"visible", tip && tip->activeSelf()},
                         {"x", rt ? rt->anchoredPosition().x : 0.f},
                         {"y", rt ? rt->anchoredPosition().y : 0.f}});
    }
    const Image* cover = switchBg.get();
    return {{"pool", tipGOs.size()},
            {"hints", hints},
            {"tipPosScaler", {tipPosScaler.x, tipPosScaler.y}},
            {"cover", {{"visible", cover && cover->gameObject()->activeSelf()}, {"alpha", cover ? cover->color.a : 0.f}}},
            {"storyFinishedEff1", storyFinishedEff1 && storyFinishedEff1->activeSelf()}};
}

} // namespace vb
