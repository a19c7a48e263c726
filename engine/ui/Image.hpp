#pragma once
// Image: a sprite (by resource name) tinted by its colour; filled images show
// only `fillAmount` of themselves (progress rings, timer fills).

#include "engine/ui/Graphic.hpp"

#include <string>

namespace vb {

class Image : public Graphic {
public:
    enum class Type { Simple, Filled };

    std::string sprite; // resource name; empty draws a plain rectangle of the colour
    glm::vec2 spriteSize{0.f}; // pixels of the sprite, for setNativeSize
    Type type = Type::Simple;
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float f);
    // Sizes the element to its sprite's pixel size.
    void setNativeSize();

    void inspect(nlohmann::json& out) const override;
    const char* typeName() const override { return "Image"; }

private:
    float fillAmount_ = 1.f;
};

} // namespace vb
