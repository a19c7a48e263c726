#pragma once
// UiArt: the UI's basic shapes and icons, drawn by code so that the game looks
// clean without any art files.
//
// Shapes: a rounded rectangle, a circle and a soft shadow. Each is
// anti-aliased and carries its slicing border, so a sliced Image stretches it
// to any size with round corners (a circle slices into a pill).
//
//   image->setSprite(UiArt::kRoundedRect);      // through the SpriteCache
//   image->type = Image::Type::Sliced;
//   image->color = {1.f, 0.55f, 0.3f, 1.f};      // the shapes are white: the colour tints them
//
// The rounded rectangle and the circle are white; the shadow is black and
// takes its darkness from the image colour's alpha.
//
// Icons: square, drawn for a simple (unsliced) Image of any size.
//
//   icon->setSprite(UiArt::kCoin);                // leave the colour white: the coin is gold itself
//
// The star and the pointer are white, for tinting and fading; the coin, the
// bomb, the video badge, the clock and the brush carry their own colours.
// Colour reaches into the transparent pixels around each shape, so the edges
// stay clean when the icon is drawn smaller than it was made.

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
    static constexpr std::string_view kCoin = "ui/coin";         // a gold coin with a raised star
    static constexpr std::string_view kStar = "ui/star";         // a five-pointed star, white
    static constexpr std::string_view kBomb = "ui/bomb";         // a round bomb with a lit fuse
    static constexpr std::string_view kVideoBadge = "ui/video badge"; // a play triangle on a red disc
    static constexpr std::string_view kClock = "ui/clock";       // a small stopwatch
    static constexpr std::string_view kBrush = "ui/brush";       // a paint brush, tip down to the left
    static constexpr std::string_view kPointer = "ui/pointer";   // a rounded triangle pointing down, white

    // A white size × size square with corners of `radius` pixels; border = radius.
    static std::shared_ptr<Sprite> roundedRect(int size, int radius);
    // A white disc of `diameter` pixels; border = the radius.
    static std::shared_ptr<Sprite> circle(int diameter);
    // A black rounded rectangle of `radius` inset by `blur` pixels whose alpha
    // falls smoothly to 0 across `blur` pixels around its edge; border = blur + radius.
    static std::shared_ptr<Sprite> softShadow(int size, int radius, int blur);

    // The icons, `size` pixels square (at least 16); they are designed at 128.
    static std::shared_ptr<Sprite> coin(int size);
    static std::shared_ptr<Sprite> star(int size);
    static std::shared_ptr<Sprite> bomb(int size);
    static std::shared_ptr<Sprite> videoBadge(int size);
    static std::shared_ptr<Sprite> clock(int size);
    static std::shared_ptr<Sprite> brush(int size);
    static std::shared_ptr<Sprite> pointer(int size);

    // The built-in sprite of this name at its standard size, or nullptr.
    static std::shared_ptr<Sprite> builtIn(std::string_view name);
};

} // namespace vb
