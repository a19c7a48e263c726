#pragma once
// Graphic: the base of everything the UI draws (images, texts): a colour
// (RGBA, 0..1) and whether it catches pointer hits.

#include "engine/core/Component.hpp"

#include <glm/glm.hpp>

namespace vb {

class RectTransform;

class Graphic : public Component {
public:
    glm::vec4 color{1.f, 1.f, 1.f, 1.f};
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    void inspect(nlohmann::json& out) const override;

protected:
    // The settings every graphic has, for copyTo.
    void copyGraphicTo(Graphic& to) const;
};

} // namespace vb
