#pragma once
// Image: a sprite tinted by its colour, or a plain rectangle of the colour when
// it has none.
//
//   image->setSprite("mode_icons/3_color");      // by resource name (SpriteCache)
//   image->setNativeSize();                      // the element takes the sprite's pixel size
//   image->type = Image::Type::Filled;           // progress rings and timer fills
//   image->fillMethod = Image::FillMethod::Radial360;
//   image->setFillAmount(0.25f);                 // a quarter, clockwise from the top
//
// Types: Simple stretches the sprite over the rectangle; Sliced keeps the
// sprite's border pixels unscaled (one sprite pixel is one reference unit)
// and stretches the middle; Filled shows only `fillAmount` of the sprite:
// Horizontal grows from the left edge, Vertical from the bottom edge,
// Radial360 sweeps from the top centre around the middle (clockwise unless
// fillClockwise is false), with angles measured on the sprite as if it were
// square, so 0.125 always reaches the upper right corner.

#include "engine/ui/Graphic.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace vb {

class Sprite;

class Image : public Graphic {
public:
    enum class Type { Simple, Filled, Sliced };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    std::string sprite;        // resource name; empty draws a plain rectangle of the colour
    glm::vec2 spriteSize{0.f}; // pixels of the sprite, for setNativeSize
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    bool fillClockwise = true;
    // Simple and Filled: fit the sprite's proportions inside the rectangle, centred.
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float f);
    // Sizes the element to its sprite's pixel size.
    void setNativeSize();

    // Shows this picture (nullptr: none); `sprite` and `spriteSize` follow it.
    void setSprite(std::shared_ptr<Sprite> picture);
    // Shows the sprite of this resource name, loaded through the SpriteCache
    // (nothing but the name when it cannot be loaded; an error is logged).
    void setSprite(std::string_view name);
    // The picture drawn: the one set, or the one the `sprite` name finds.
    std::shared_ptr<Sprite> spriteAsset() const;

    void inspect(nlohmann::json& out) const override;
    bool copyTo(GameObject& target) const override;
    const char* typeName() const override { return "Image"; }

private:
    float fillAmount_ = 1.f;
    // The picture given by setSprite and the name it was given under: once
    // `sprite` is changed by hand the name decides again.
    std::shared_ptr<Sprite> picture_;
    std::string pictureName_;
};

} // namespace vb
