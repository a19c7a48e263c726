/*
 * Drives the atlas through its public calls with real font files: glyph() fills the picture, then
 * the tests read pixels(), size(), version() and the glyph fields back to see where the ink
 * landed. One case starts at a side of 64 so that packing has to grow the picture, another fills
 * it up to kMaxSide and resets it. Glyph pointers are held across later glyph() calls, which works
 * because the atlas keeps its glyphs in a std::map; reset() clears that map and ends their life.
 */
#include "engine/ui/FontAtlas.hpp"

#include "engine/core/Log.hpp"

#include <gtest/gtest.h>

using namespace vb;

namespace {

using Face = FontAtlas::Face;

// The rectangles are half open, so bitmaps that only touch do not count as overlapping: one at x 0
// with width 10 and one at x 10 give 10 < 10, false.
bool overlap(const FontAtlas::Glyph& a, const FontAtlas::Glyph& b) {
    return a.atlasPos.x < b.atlasPos.x + b.size.x && b.atlasPos.x < a.atlasPos.x + a.size.x &&
           a.atlasPos.y < b.atlasPos.y + b.size.y && b.atlasPos.y < a.atlasPos.y + a.size.y;
}

// The row stride is the atlas's current width, so an index worked out before the picture grew
// would hit another pixel afterwards. Nothing checks the range: x and y must lie inside size().
std::uint8_t at(const FontAtlas& f, int x, int y) {
    return f.pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(f.size().x) +
                      static_cast<std::size_t>(x)];
}

// A glyph's bitmap is cropped tight: ink on each of its four edges.
bool tight(const FontAtlas& f, const FontAtlas::Glyph& g) {
    // A glyph without pixels runs neither loop and counts as not tight.
    bool top = false, bottom = false, left = false, right = false;
    for (int x = 0; x < g.size.x; ++x) {
        top |= at(f, g.atlasPos.x + x, g.atlasPos.y) > 0;
        bottom |= at(f, g.atlasPos.x + x, g.atlasPos.y + g.size.y - 1) > 0;
    }
    for (int y = 0; y < g.size.y; ++y) {
        left |= at(f, g.atlasPos.x, g.atlasPos.y + y) > 0;
        right |= at(f, g.atlasPos.x + g.size.x - 1, g.atlasPos.y + y) > 0;
    }
    return top && bottom && left && right;
}

TEST(FontAtlas, GlyphsArePackedApartTightAndInsideAsTheAtlasGrows) {
    FontAtlas atlas(FontAtlas::defaultFont(Face::Regular), FontAtlas::defaultFont(Face::Bold), 64);
    const FontAtlas::Glyph* first = atlas.glyph(Face::Regular, 24, U'A');
    ASSERT_NE(first, nullptr) << "the UI font " << FontAtlas::defaultFont(Face::Regular) << " is missing";
    // Copies the bytes out now, because growing swaps in a new pixel vector with a longer stride
    // or more rows.
    const std::vector<std::uint8_t> firstInk = [&] {
        std::vector<std::uint8_t> ink;
        for (int y = 0; y < first->size.y; ++y)
            for (int x = 0; x < first->size.x; ++x)
                ink.push_back(at(atlas, first->atlasPos.x + x, first->atlasPos.y + y));
        return ink;
    }();

    // Three sizes, two faces and 94 characters make 564 glyphs, far more than 64 × 64 pixels can
    // hold.
    std::vector<const FontAtlas::Glyph*> all;
    for (int px : {12, 24, 48})
        for (Face face : {Face::Regular, Face::Bold})
            for (char32_t c = U'!'; c <= U'~'; ++c)
                all.push_back(atlas.glyph(face, px, c));
    EXPECT_GT(atlas.size().x * atlas.size().y, 64 * 64) << "it grew";
    EXPECT_FALSE(atlas.overflowed());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const FontAtlas::Glyph& g = *all[i];
        // Stops the test here on failure, since the pixel checks below mean nothing for a glyph
        // without a place.
        ASSERT_TRUE(g.placed);
        ASSERT_GT(g.size.x * g.size.y, 0) << "every printable ASCII letter has ink";
        EXPECT_TRUE(g.atlasPos.x >= 0 && g.atlasPos.y >= 0 && g.atlasPos.x + g.size.x <= atlas.size().x &&
                    g.atlasPos.y + g.size.y <= atlas.size().y);
        EXPECT_TRUE(tight(atlas, g)) << "glyph " << i;
        for (std::size_t k = 0; k < i; ++k)
            ASSERT_FALSE(overlap(g, *all[k])) << i << " overlaps " << k;
    }
    // Growing kept what was already there, and asking again rasterises nothing.
    std::size_t i = 0;
    for (int y = 0; y < first->size.y; ++y)
        for (int x = 0; x < first->size.x; ++x)
            ASSERT_EQ(at(atlas, first->atlasPos.x + x, first->atlasPos.y + y), firstInk[i++]);
    // Storing ink or growing raises the version, so an unchanged version and the same pointer show
    // that the glyph came from the map.
    const auto version = atlas.version();
    EXPECT_EQ(atlas.glyph(Face::Regular, 24, U'A'), first);
    EXPECT_EQ(atlas.version(), version);
}

TEST(FontAtlas, BearingsPutLettersOnTheBaseline) {
    FontAtlas atlas;
    const int px = 40;
    const FontAtlas::Metrics* m = atlas.metrics(Face::Regular, px);
    ASSERT_NE(m, nullptr);
    EXPECT_GT(m->ascent, 0);
    EXPECT_LT(m->descent, 0);
    // The descent is negative, so subtracting it adds the depth below the baseline.
    EXPECT_GE(m->lineSkip, m->ascent - m->descent);
    // Bearing 29 and height 29 give 0, a letter standing on the baseline; bearing 21 and height 30
    // give -9, one that hangs below it.
    auto bottom = [&](char32_t c) {
        const FontAtlas::Glyph* g = atlas.glyph(Face::Regular, px, c);
        return g->bearing.y - g->size.y; // the bitmap's lower edge, up from the baseline
    };
    for (char32_t c : {U'x', U'o', U'A', U'H', U'1'})
        EXPECT_NEAR(bottom(c), 0, 1) << static_cast<char>(c);
    // The bound is -40 / 8 = -5, so each descender must reach more than five pixels below the
    // baseline.
    for (char32_t c : {U'g', U'p', U'y', U'j'})
        EXPECT_LT(bottom(c), -px / 8) << static_cast<char>(c);
    const FontAtlas::Glyph* x = atlas.glyph(Face::Regular, px, U'x');
    const FontAtlas::Glyph* h = atlas.glyph(Face::Regular, px, U'H');
    EXPECT_GT(h->bearing.y, x->bearing.y) << "capitals rise above lower case";
    EXPECT_LE(h->bearing.y, m->ascent);
    EXPECT_LE(atlas.glyph(Face::Regular, px, U'j')->bearing.x, 0) << "j hooks left of the pen";
    EXPECT_GT(atlas.glyph(Face::Bold, px, U'W')->advance, atlas.glyph(Face::Regular, px, U'W')->advance);
    const FontAtlas::Glyph* space = atlas.glyph(Face::Regular, px, U' ');
    EXPECT_EQ(space->size, glm::ivec2(0));
    EXPECT_GT(space->advance, 0);
    // Code points the font lacks (and impossible ones) show the replacement glyph.
    EXPECT_EQ(atlas.glyph(Face::Regular, px, 0x10FFFD), atlas.glyph(Face::Regular, px, 0xFFFD));
    // This value lies past 0x10FFFF, so glyph() swaps in U+FFFD before asking the font. The swap
    // comes before the map lookup, hence equal pointers and not just equal bitmaps.
    EXPECT_EQ(atlas.glyph(Face::Regular, px, 0x7FFFFFFF), atlas.glyph(Face::Regular, px, 0xFFFD));
    // Sizes are clamped to what the atlas keeps.
    EXPECT_EQ(atlas.glyph(Face::Regular, 1, U'A'),
              atlas.glyph(Face::Regular, FontAtlas::kMinPixelSize, U'A'));
    EXPECT_EQ(atlas.glyph(Face::Regular, 9999, U'A'),
              atlas.glyph(Face::Regular, FontAtlas::kMaxPixelSize, U'A'));
}

TEST(FontAtlas, AFullAtlasStillMeasuresAndResetMakesRoom) {
    FontAtlas atlas;
    // Big letters until even 2048 × 2048 is full.
    const FontAtlas::Glyph* unplaced = nullptr;
    // Code points the font lacks share the one replacement glyph and take no further room, so the
    // range is much longer than the number of big letters needed.
    for (char32_t c = 0x41; c < 0x41 + 2000 && !unplaced; ++c) {
        const FontAtlas::Glyph* g = atlas.glyph(Face::Bold, FontAtlas::kMaxPixelSize, c);
        if (!g->placed) unplaced = g;
    }
    ASSERT_NE(unplaced, nullptr);
    EXPECT_TRUE(atlas.overflowed());
    EXPECT_EQ(atlas.size(), glm::ivec2(FontAtlas::kMaxSide));
    EXPECT_GT(unplaced->advance, 0) << "still measured, so layouts stay right";
    // From here on unplaced dangles, so its advance had to be read before.
    atlas.reset();
    EXPECT_FALSE(atlas.overflowed());
    // The first glyph after a reset opens the first shelf, which starts at the top left corner.
    const FontAtlas::Glyph* again = atlas.glyph(Face::Bold, FontAtlas::kMaxPixelSize, U'M');
    EXPECT_TRUE(again->placed);
    EXPECT_EQ(again->atlasPos, glm::ivec2(0)) << "the picture starts empty again";
}

TEST(FontAtlas, AMissingFontLogsOnceAndGivesNothing) {
    Log::Capture log;
    FontAtlas atlas("/nonexistent/ui.ttf", "/nonexistent/ui-bold.ttf");
    EXPECT_EQ(atlas.glyph(Face::Regular, 20, U'A'), nullptr);
    // Size 30 has no entry in the atlas's font map yet, so here it is the failure flag kept per
    // face that prevents another attempt to open the file.
    EXPECT_EQ(atlas.glyph(Face::Regular, 30, U'B'), nullptr);
    EXPECT_EQ(atlas.metrics(Face::Regular, 20), nullptr);
    EXPECT_EQ(atlas.kerning(Face::Regular, 20, U'A', U'V'), 0);
    EXPECT_EQ(log.count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Error, "/nonexistent/ui.ttf"));
}

} // namespace
