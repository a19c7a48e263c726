#pragma once
// UiArt: the UI's basic shapes, drawn by code so that the game looks clean
// without any art files: a rounded rectangle, a circle and a soft shadow. Each
// is anti-aliased and carries its slicing border, so a sliced Image stretches
// it to any size with round corners (a circle slices into a pill).
//
//   image->setSprite(UiArt::kRoundedRect);      // through the SpriteCache
//   image->type = Image::Type::Sliced;
//   image->color = {1.f, 0.55f, 0.3f, 1.f};      // the shapes are white: the colour tints them
//
// The rounded rectangle and the circle are white; the shadow is black and
// takes its darkness from the image colour's alpha.

#include "engine/ui/Sprite.hpp"

#include <memory>
#include <string_view>

namespace vb {

class UiArt {
public:
    // The names under which the SpriteCache hands them out (a file of the same
    // name under the asset root wins).
    static constexpr std::string_view kRoundedRect = "ui/rounded rect";
    static constexpr std::string_view kCircle = "ui/circle";
    static constexpr std::string_view kSoftShadow = "ui/soft shadow";

    // A white size × size square with corners of `radius` pixels; border = radius.
    static std::shared_ptr<Sprite> roundedRect(int size, int radius);
    // A white disc of `diameter` pixels; border = the radius.
    static std::shared_ptr<Sprite> circle(int diameter);
    // A black rounded rectangle of `radius` inset by `blur` pixels whose alpha
    // falls smoothly to 0 across `blur` pixels around its edge; border = blur + radius.
    static std::shared_ptr<Sprite> softShadow(int size, int radius, int blur);

    // The built-in sprite of this name at its standard size, or nullptr.
    static std::shared_ptr<Sprite> builtIn(std::string_view name);
};

} // namespace vb
