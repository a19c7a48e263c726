/*
 * Keeps an image's picture, resource name and pixel size in step, and copies them to another
 * object. A picture set directly is used as long as `sprite` still holds the name it came with;
 * after that the name is looked up in the SpriteCache.
 */
#include "engine/ui/Image.hpp"
#include "engine/core/GameObject.hpp"

#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Sprite.hpp"
#include "engine/ui/SpriteCache.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vb {

void Image::setFillAmount(float f) { fillAmount_ = std::clamp(f, 0.f, 1.f); }

void Image::setNativeSize() {
    if (std::shared_ptr<Sprite> s = spriteAsset()) spriteSize = glm::vec2(s->size());
    // Without a picture the stored spriteSize is used; a size of zero in either direction leaves
    // the element as it is.
    if (RectTransform* rt = rectTransform(); rt && spriteSize.x > 0 && spriteSize.y > 0) rt->setSize(spriteSize);
}

void Image::setSprite(std::shared_ptr<Sprite> picture) {
    picture_ = std::move(picture);
    // Read through picture_, since the parameter is empty after the move.
    sprite = picture_ ? picture_->name : std::string();
    pictureName_ = sprite;
    spriteSize = picture_ ? glm::vec2(picture_->size()) : glm::vec2(0.f);
}

void Image::setSprite(std::string_view name) {
    if (std::shared_ptr<Sprite> s = SpriteCache::shared().get(name)) {
        setSprite(std::move(s));
        return;
    }
    picture_.reset();
    pictureName_.clear();
    sprite = std::string(name);
}

std::shared_ptr<Sprite> Image::spriteAsset() const {
    if (picture_ && sprite == pictureName_) return picture_;
    return SpriteCache::shared().get(sprite);
}

void Image::inspect(nlohmann::json& out) const {
    Graphic::inspect(out);
    out["sprite"] = sprite;
    out["fillAmount"] = fillAmount_;
}

bool Image::copyTo(GameObject& target) const {
    Image* to = target.addComponent<Image>();
    copyGraphicTo(*to);
    if (!sprite.empty())
        if (std::shared_ptr<Sprite> picture = spriteAsset()) to->setSprite(std::move(picture));
    // setSprite has just overwritten the name and size with the picture's own, so the source's
    // values must be written after it.
    to->sprite = sprite;
    to->spriteSize = spriteSize;
    to->type = type;
    to->fillMethod = fillMethod;
    to->fillClockwise = fillClockwise;
    to->preserveAspect = preserveAspect;
    to->setFillAmount(fillAmount());
    return true;
}

} // namespace vb
