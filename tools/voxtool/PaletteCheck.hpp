#pragma once
// PaletteCheck: finds the palette colours that a colour-blind player could
// not tell apart. Each colour is seen as a protanope, a deuteranope and a
// tritanope would see it (ColorScience::simulate), and every pair whose
// simulated colours lie closer than kMinDeltaE (CIEDE2000) is a clash.
//
//   std::vector<PaletteCheck::Swatch> swatches = PaletteCheck::swatches(shape.Palette);
//   for (const auto& c : PaletteCheck::clashes(swatches))
//       err << PaletteCheck::describe("data/3.txt", swatches, c) << '\n';
//
// The threshold: a CIEDE2000 difference of about 2 is where trained eyes
// start to see two flat patches as different, and colours on the screen of
// a phone, seen as small tiles and pins in changing light, need far more.
// 10 is where two pins of a strip read as "obviously another colour" at a
// glance; below it a player is left guessing, so the pair is reported. Pairs
// that are close for everyone are reported too (under each deficiency): the
// game's palettes never need two colours that look nearly alike.

#include "engine/core/ColorScience.hpp"
#include "game/model/RGBAColor.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace vb::voxtool {

struct PaletteCheck {
    static constexpr double kMinDeltaE = 10.0;

    struct Swatch {
        std::string label; // how the report names it: the number the player sees, or the recipe's key
        RGBAColor color;
        std::string note;  // what it is for, when known ("terracotta")
    };
    struct Clash {
        ColorScience::Deficiency deficiency;
        int a = 0, b = 0; // indices into the swatches, a < b
        double deltaE = 0.0;
    };

    // A model's palette, labelled with the numbers the player sees (index + 1).
    static std::vector<Swatch> swatches(const std::vector<RGBAColor>& palette);
    // Every pair closer than minDeltaE for some deficiency: by deficiency,
    // then by a, then by b.
    static std::vector<Clash> clashes(const std::vector<Swatch>& palette, double minDeltaE = kMinDeltaE);
    // "SOURCE: 3 (#c8693f terracotta) and 5 (#e08a5a light rim) look alike
    // with deuteranopia: CIEDE2000 ΔE 6.1 < 10".
    static std::string describe(std::string_view source, const std::vector<Swatch>& palette, const Clash& clash,
                                double minDeltaE = kMinDeltaE);
};

} // namespace vb::voxtool
