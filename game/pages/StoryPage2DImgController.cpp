/*
 * Shows one mode as a tile: its icon, its progress text, the tip and the pulse. The page fills a
 * tile with SetIcon while it is inactive and activates it later, because onEnable uses modelId to
 * ask the page whether to pulse and whether to show the tip. The tile stores no finished or
 * revealed state of its own, so RefreshTips has to be called when the page's answers change.
 */
#include "game/pages/StoryPage2DImgController.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/GraphicTweens.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Sprite.hpp"
#include "engine/ui/Text.hpp"
#include "game/pages/StoryPageManager.hpp"
#include "game/pages/StoryStrip.hpp"

namespace vb {

void StoryPage2DImgController::awake() {
    // An image already assigned is kept; the child is looked up only when there is none.
    if (!img)
        if (GameObject* icon = gameObject()->find("bg/mode icon")) img = icon->getComponent<Image>();
    // The tile's button answers only to the page, whatever the template bound.
    if (auto* button = gameObject()->getComponent<Button>()) {
        button->onClick.clear();
        // modelId is read at the moment of the tap, so the handler follows whatever mode SetIcon
        // has given the tile since.
        button->onClick.add([this] {
            if (StoryPageManager* page = StoryPageManager::Instance.get()) page->onTileClick(modelId);
        }, this);
    }
}

void StoryPage2DImgController::SetIcon(std::shared_ptr<Sprite> icon, int id, bool isFinished,
                                       std::optional<std::string> progress) {
    modelId = id;
    if (Image* image = img.get()) {
        float scale = 1.f;
        if (icon) {
            // Read before the sprite is moved into the image, since icon is empty afterwards.
            const glm::vec2 size = icon->size();
            image->setSprite(std::move(icon));
            image->setNativeSize();
            // The rect keeps the native size and the scale does the fitting: 360 × 240 gets 0.5
            // and appears as 180 × 120.
            scale = StoryStrip::iconScale(size);
        }
        image->transform()->setLocalScale(glm::vec3(scale));
        image->color = isFinished ? glm::vec4(1.f) : kSilhouette;
    }
    // The tip and the number cancel the tile's own scale: on a tile at 2 they get 0.5 and keep
    // their normal size. A tile at scale 0 has no inverse, so 1 is used.
    const float tileScale = transform()->localScale().x;
    const glm::vec3 keep(tileScale != 0.f ? 1.f / tileScale : 1.f);
    if (GameObject* tips = clickedTips.get()) tips->transform()->setLocalScale(keep);
    if (Text* t = progressText.get()) {
        t->transform()->setLocalScale(keep);
        t->text = progress.value_or(std::string());
        // The pill behind the number shows only with a number on it.
        if (GameObject* pill = t->gameObject()->parent(); pill && pill != gameObject())
            pill->setActive(!t->text.empty());
    }
}

void StoryPage2DImgController::onEnable() {
    const StoryPageManager* page = StoryPageManager::Instance.get();
    if (page && page->canFade(modelId)) startPulse();
    RefreshTips();
}

void StoryPage2DImgController::startPulse() {
    Image* image = img.get();
    if (!image) return;
    // Enabling the tile again would otherwise leave two endless pulses writing the same colour.
    seq.kill();
    seq = sequence().setTarget(this);
    // One round takes 0.8 seconds, 0.4 to alpha 0.5 and 0.4 to alpha 0.35, and repeats until the
    // sequence is killed.
    seq.append(fadeColor(image, kSilhouette, kPulseSeconds))
        .append(fadeColor(image, kPulseLight, kPulseSeconds))
        .loops(-1);
}

void StoryPage2DImgController::RefreshTips() {
    GameObject* tips = clickedTips.get();
    if (!tips) return;
    const StoryPageManager* page = StoryPageManager::Instance.get();
    // With no page to ask, the tip is hidden.
    tips->setActive(page && page->isFinished(modelId) && !page->isClickedShow(modelId));
}

bool StoryPage2DImgController::tipShown() const {
    const GameObject* tips = clickedTips.get();
    return tips && tips->activeSelf();
}

std::string StoryPage2DImgController::progress() const {
    const Text* t = progressText.get();
    return t ? t->text : std::string();
}

void StoryPage2DImgController::Destroy() {
    // The pulse has no end of its own, so it is stopped before its image goes. onDestroy repeats
    // this for a tile that is destroyed by another way.
    seq.kill();
    destroy(gameObject());
}

void StoryPage2DImgController::onDestroy() {
    seq.kill();
}

} // namespace vb
