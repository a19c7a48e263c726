#pragma once
// TilePattern: the pattern each palette number wears besides its colour, for
// players who tell colours apart poorly. Tiles draw it in their shader and
// the palette's pins draw it from a sprite made with the same code, so a
// number looks alike in both places.
//
//   int kind = TilePattern::kindOf(number);          // 0 .. kKinds-1
//   float d = TilePattern::distance(number, p);      // p: -0.5..0.5 across the tile, y up on its number
//   float ink = TilePattern::coverage(number, p, 1.f / 64.f);   // at 64 pixels per tile
//   std::string src = TilePattern::glsl();           // the same functions for a shader
//
// A pattern is a signed distance in tile units, negative on its marks, so it
// is drawn crisp at any size: the shader blends over one screen pixel
// (fwidth), a sprite over one of its pixels. Marks that would come closer
// than a few pixels apart are faded out (strength) instead of drawn as noise.
//
// Numbers map to patterns in order: number n has kind n mod kKinds and the
// density of variant (n / kKinds) mod kVariants, so the first kKinds numbers
// all differ in kind and later ones repeat the kinds at another density. The
// kinds are ordered so that neighbouring numbers look most unlike.
//
// The functions are written once, in the part of C++ that is also GLSL
// (TilePattern.cpp): what the shader draws is what the sprite shows.

#include <glm/vec2.hpp>

#include <string>
#include <string_view>

namespace vb {

struct TilePattern {
    static constexpr int kKinds = 16;
    static constexpr int kVariants = 4;

    static int kindOf(int number);
    // Marks per tile side.
    static float densityOf(int number);
    // The kind's name, for logs and the driver ("stripes", "dots", ...).
    static std::string_view kindName(int kind);

    // Signed distance from p (tile units, -0.5..0.5, y up) to the edge of the
    // marks of number's pattern: negative on a mark.
    static float distance(int number, glm::vec2 p);
    // How much of a pixel `pixel` tile units wide is mark, 0..1, faded out
    // where marks come too close together to read.
    static float coverage(int number, glm::vec2 p, float pixel);
    // 1 while marks are well apart at `pixel` tile units a pixel, falling to
    // 0 as they close up.
    static float strength(int number, float pixel);

    // GLSL of tpDistance(int number, vec2 p), tpCoverage(int number, vec2 p,
    // float pixel) and tpStrength(int number, float pixel), the functions above.
    static std::string glsl();
};

} // namespace vb
