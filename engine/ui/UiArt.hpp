#pragma once
// UiArt: the UI's basic shapes and icons, drawn by code so that the game looks
// clean without any art files.
//
// Shapes: a rounded rectangle, a circle, a soft shadow, a halo and an edge
// fade. Each is anti-aliased and carries its slicing border, so a sliced Image
// stretches it to any size with round corners (a circle slices into a pill).
//
//   image->setSprite(UiArt::kRoundedRect);      // through the SpriteCache
//   image->type = Image::Type::Sliced;
//   image->color = {1.f, 0.55f, 0.3f, 1.f};      // the shapes are white: the colour tints them
//
// The rounded rectangle and the circle are white; the shadow is black and
// takes its darkness from the image colour's alpha. The halo is the shadow
// with the rounded rectangle cut out of it: drawn around a face of the
// rounded rectangle's corners, it darkens only what lies outside the face.
// The edge fade is white, opaque along its left edge and clear at its right:
// tinted with a strip's colour it fades the strip's content out at an edge
// (turned half round for the right edge).
//
// Icons: square, drawn for a simple (unsliced) Image of any size.
//
//   icon->setSprite(UiArt::kCoin);                // leave the colour white: the coin is gold itself
//
// The star, the gear and the pointer are white, for tinting and fading; the
// coin, the bomb, the video badge, the clock, the brush and the magnifier
// carry their own colours.
// The done mark is a veil over a square with round corners (18 % of its side,
// as the palette's pins have) with a check mark cut out of it: tinted white
// it pales a dark face, tinted black it darkens a light one, and the check
// shows the face's own colour. A pattern is the marks of a palette number's
// tile pattern, white, for tinting over a pin's face.
// Colour reaches into the transparent pixels around each shape, so the edges
// stay clean when the icon is drawn smaller than it was made.

#include "engine/ui/Sprite.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace vb {

class UiArt {
public:
    // The names under which the SpriteCache hands them out (a file of the same
    // name under the asset root wins).
    static constexpr std::string_view kRoundedRect = "ui/rounded rect";
    static constexpr std::string_view kCircle = "ui/circle";
    static constexpr std::string_view kSoftShadow = "ui/soft shadow";
    static constexpr std::string_view kHalo = "ui/halo";
    static constexpr std::string_view kEdgeFade = "ui/edge fade";
    static constexpr std::string_view kCoin = "ui/coin";         // a gold coin with a raised star
    static constexpr std::string_view kStar = "ui/star";         // a five-pointed star, white
    static constexpr std::string_view kBomb = "ui/bomb";         // a round bomb with a lit fuse
    static constexpr std::string_view kVideoBadge = "ui/video badge"; // a play triangle on a red disc
    static constexpr std::string_view kClock = "ui/clock";       // a small stopwatch
    static constexpr std::string_view kBrush = "ui/brush";       // a paint brush, tip down to the left
    static constexpr std::string_view kPointer = "ui/pointer";   // a rounded triangle pointing down, white
    static constexpr std::string_view kDoneMark = "ui/done mark"; // a veil with a check mark cut out, white
    static constexpr std::string_view kGear = "ui/gear"; // a cog wheel with a round hole, white
    // The track of an on/off switch, 150 × 80, its own colour: green when
    // on, grey when off (the knob is a circle over it).
    static constexpr std::string_view kSwitchOn = "ui/switch on";
    static constexpr std::string_view kSwitchOff = "ui/switch off";
    // "ui/pattern 7": palette number 7's pattern (TilePattern), white marks on
    // clear, cut to the pins' rounded square (0 to 99).
    static constexpr std::string_view kPatternPrefix = "ui/pattern ";
    static std::string patternName(int number);
    static constexpr std::string_view kMagnifier = "ui/magnifier"; // a magnifying glass, handle down to the right

    // A white size × size square with corners of `radius` pixels; border = radius.
    static std::shared_ptr<Sprite> roundedRect(int size, int radius);
    // A white disc of `diameter` pixels; border = the radius.
    static std::shared_ptr<Sprite> circle(int diameter);
    // A black rounded rectangle of `radius` inset by `blur` pixels whose alpha
    // falls smoothly to 0 across `blur` pixels around its edge; border = blur + radius.
    static std::shared_ptr<Sprite> softShadow(int size, int radius, int blur);
    // The soft shadow of a rounded rectangle of `radius` inset by `blur`, clear
    // inside that rectangle: alpha 1 at its edge, falling smoothly to 0 across
    // `blur` pixels outside it; border = blur + radius.
    static std::shared_ptr<Sprite> halo(int size, int radius, int blur);
    // `width` × 4 pixels, white, alpha falling smoothly from 1 in the left
    // column to 0 in the right one; no border (drawn stretched).
    static std::shared_ptr<Sprite> edgeFade(int width);

    // The icons, `size` pixels square (at least 16); they are designed at 128.
    static std::shared_ptr<Sprite> coin(int size);
    static std::shared_ptr<Sprite> star(int size);
    static std::shared_ptr<Sprite> bomb(int size);
    static std::shared_ptr<Sprite> videoBadge(int size);
    static std::shared_ptr<Sprite> clock(int size);
    static std::shared_ptr<Sprite> brush(int size);
    static std::shared_ptr<Sprite> pointer(int size);
    static std::shared_ptr<Sprite> doneMark(int size);
    static std::shared_ptr<Sprite> gear(int size);
    // A pill of `size` pixels with a faint darker rim, green or grey.
    static std::shared_ptr<Sprite> switchTrack(glm::ivec2 size, bool on);
    // Number's pattern over the whole square, as a tile shows it.
    static std::shared_ptr<Sprite> pattern(int number, int size);
    static std::shared_ptr<Sprite> magnifier(int size);

    // The built-in sprite of this name at its standard size, or nullptr.
    static std::shared_ptr<Sprite> builtIn(std::string_view name);
};

} // namespace vb
