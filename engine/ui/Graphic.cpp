/*
 * Gives drawable components their shared parts: rect transform lookup, colour output and the
 * copying of common settings.
 */
#include "engine/ui/Graphic.hpp"

#include "engine/ui/RectTransform.hpp"

#include <nlohmann/json.hpp>

namespace vb {

// Null when the object's transform is of another type.
RectTransform* Graphic::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

void Graphic::inspect(nlohmann::json& out) const {
    Component::inspect(out);
    out["color"] = {color.r, color.g, color.b, color.a};
}

void Graphic::copyGraphicTo(Graphic& to) const {
    to.color = color;
    to.raycastTarget = raycastTarget;
    to.setEnabled(enabled());
}

} // namespace vb
