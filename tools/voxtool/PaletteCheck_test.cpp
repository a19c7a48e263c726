/*
 * Checks which colour pairs PaletteCheck reports as too alike for three kinds of colour blindness,
 * and how it words a report. Packed numbers become colours through hex, swatches labels them, and
 * clashes returns index pairs with a deficiency and a distance. The first test runs that chain
 * over a table of palettes; the second builds labelled swatches by hand to try other limits and
 * the wording.
 */
#include "tools/voxtool/PaletteCheck.hpp"

#include <gtest/gtest.h>

namespace vb::voxtool {
namespace {

using D = ColorScience::Deficiency;

// Channels stay on the 0 to 255 scale and alpha is opaque: 0xc8693f gives 200, 105, 63, 255.
RGBAColor hex(unsigned v) {
    return {static_cast<float>(v >> 16 & 0xFF), static_cast<float>(v >> 8 & 0xFF), static_cast<float>(v & 0xFF), 255.f};
}

TEST(PaletteCheck, FindsThePairsEachDeficiencyConfuses) {
    struct Case {
        const char* what;
        std::vector<unsigned> palette;
        std::vector<std::tuple<D, int, int>> expect;
    };
    const std::vector<Case> cases = {
        {"black, white, mid blue and yellow stay apart for everyone", {0x000000, 0xffffff, 0x2060d0, 0xf0d020}, {}},
        {"a brown and a brick red merge for the red-green kinds",
         {0x8b5a2b, 0xb03a2e, 0x101010},
         {{D::Protanopia, 0, 1}, {D::Deuteranopia, 0, 1}}},
        {"a red and a green of one lightness merge for deuteranopes; protanopes see the red darker",
         {0xe04a4f, 0x4f9d4a},
         {{D::Deuteranopia, 0, 1}}},
        {"a teal and a green-blue merge for tritanopes", {0x2a9d8f, 0x3f8f4f, 0xffffff}, {{D::Tritanopia, 0, 1}}},
        {"two near-equal greys clash for everyone", {0x808080, 0x838383},
         {{D::Protanopia, 0, 1}, {D::Deuteranopia, 0, 1}, {D::Tritanopia, 0, 1}}},
        {"an empty palette has nothing to clash", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RGBAColor> palette;
        for (unsigned v : c.palette)
            palette.push_back(hex(v));
        std::vector<std::tuple<D, int, int>> got;
        for (const PaletteCheck::Clash& k : PaletteCheck::clashes(PaletteCheck::swatches(palette))) {
            got.emplace_back(k.deficiency, k.a, k.b);
            EXPECT_LT(k.deltaE, PaletteCheck::kMinDeltaE);
            EXPECT_GE(k.deltaE, 0.0);
        }
        // Vector equality also compares order, so clashes must keep its order of deficiencies and
        // put the lower index first.
        EXPECT_EQ(got, c.expect);
    }
}

TEST(PaletteCheck, TheThresholdDecidesAndTheReportNamesEverything) {
    const std::vector<PaletteCheck::Swatch> palette = {{"3 'T'", hex(0xc8693f), "terracotta"},
                                                       {"5", hex(0xe04a4f), ""}};
    const auto clashes = PaletteCheck::clashes(palette);
    ASSERT_FALSE(clashes.empty());
    EXPECT_TRUE(PaletteCheck::clashes(palette, 0.5).empty()) << "nothing is closer than half a unit";
    // Seen as a deuteranope, 2.4 apart; as a tritanope 6.2, as a protanope 9.0.
    EXPECT_EQ(clashes.size(), 3u);
    // A limit of 3.0 keeps the 2.4 pair and drops those at 6.2 and 9.0.
    const auto close = PaletteCheck::clashes(palette, 3.0);
    // Must stop the test on failure, because close[0] is read next.
    ASSERT_EQ(close.size(), 1u);
    EXPECT_EQ(close[0].deficiency, D::Deuteranopia);
    EXPECT_NEAR(close[0].deltaE, 2.4, 0.05);
    // Filled in by hand, so the wording is tested apart from the colour maths; 2.44 prints as 2.4.
    const PaletteCheck::Clash deut = {D::Deuteranopia, 0, 1, 2.44};
    EXPECT_EQ(PaletteCheck::describe("tulips.txt", palette, deut),
              "tulips.txt: 3 'T' (#c8693f terracotta) and 5 (#e04a4f) look alike with deuteranopia: CIEDE2000 ΔE 2.4 "
              "< 10");
    // Default labels count from 1, so index 1 is labelled 2.
    EXPECT_EQ(PaletteCheck::swatches({hex(0x000000), hex(0x102030)})[1].label, "2");
}

} // namespace
} // namespace vb::voxtool
