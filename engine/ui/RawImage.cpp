/*
 * Sizes an element to the pixels its uvRect selects, and reports the texture's size, or null
 * without a texture.
 */
#include "engine/ui/RawImage.hpp"

#include "engine/render/Texture.hpp"

#include <nlohmann/json.hpp>

namespace vb {

void RawImage::setNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || !texture || texture->width() <= 0 || texture->height() <= 0) return;
    // A 400 × 200 texture with a uvRect 0.5 wide and 1 high gives 200 × 200.
    rt->setSize(glm::vec2(texture->width(), texture->height()) * glm::vec2(uvRect.width, uvRect.height));
}

void RawImage::inspect(nlohmann::json& out) const {
    Graphic::inspect(out);
    if (texture) {
        out["textureSize"] = {texture->width(), texture->height()};
    } else {
        out["textureSize"] = nullptr;
    }
}

} // namespace vb
