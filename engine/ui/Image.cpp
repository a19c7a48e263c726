#include "engine/ui/Image.hpp"

#include "engine/ui/RectTransform.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vb {

void Image::setFillAmount(float f) { fillAmount_ = std::clamp(f, 0.f, 1.f); }

void Image::setNativeSize() {
    if (RectTransform* rt = rectTransform(); rt && spriteSize.x > 0 && spriteSize.y > 0) rt->setSize(spriteSize);
}

void Image::inspect(nlohmann::json& out) const {
    Graphic::inspect(out);
    out["sprite"] = sprite;
    out["fillAmount"] = fillAmount_;
}

} // namespace vb
