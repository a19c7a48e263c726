#pragma once
// RawImage: a texture (a downloaded thumbnail, the picture of a finished
// model, a render target's colour) drawn over the element's rectangle and
// tinted by its colour; without a texture it draws a plain rectangle of the
// colour.
//
//   view->texture = thumbnail;                   // std::shared_ptr<Texture>
//   view->setNativeSize();
//   view->uvRect = {0.f, 0.f, 0.5f, 1.f};        // the left half only

#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"

#include <memory>

namespace vb {

class Texture;

class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    // The part of the texture shown, in texture units (0..1, origin at the
    // picture's lower left).
    Rect uvRect{0.f, 0.f, 1.f, 1.f};

    // Sizes the element to the texture's pixel size (nothing without one).
    void setNativeSize();

    void inspect(nlohmann::json& out) const override;
    const char* typeName() const override { return "RawImage"; }
};

} // namespace vb
