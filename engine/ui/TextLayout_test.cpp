/*
 * Lays out short strings with TextLayout::build and checks the lines, glyph rectangles, colours,
 * underlines and outline copies that come back. Expected sizes are measured from the installed
 * font through the same atlas, so no number here depends on which font that is. The atlas is
 * shared by the whole suite, while the Text belongs to one test and keeps its settings from one
 * lay() call to the next. Y points up, so a later line has a smaller baseline.
 */
#include "engine/ui/TextLayout.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace vb;

namespace {

struct Layout : ::testing::Test {
    static inline FontAtlas* atlas = nullptr;
    static void SetUpTestSuite() { atlas = new FontAtlas(); }
    static void TearDownTestSuite() {
        delete atlas;
        atlas = nullptr;
    }
    // A skip in SetUp also skips the test's body, so a machine without a font reports these tests
    // as skipped instead of failed.
    void SetUp() override {
        if (!atlas->metrics(FontAtlas::Face::Regular, 40)) GTEST_SKIP() << "no UI font installed";
    }
    Text text;
    // Replaces the string alone: font size, wrap, alignment and colours stay as the test last set
    // them. At the default ppu of 1, units and pixels are the same.
    TextLayout lay(const std::string& s, Rect r, float ppu = 1.f) {
        text.text = s;
        return TextLayout::build(text, r, ppu, *atlas);
    }
    // The width of a single unwrapped line, units at one pixel per unit.
    float widthOf(const std::string& s) {
        // A Text of its own, so that measuring in the middle of a test leaves that test's wrap and
        // string alone.
        Text t;
        t.fontSize = text.fontSize;
        t.text = s;
        t.wrap = false;
        // With wrap off the small box cannot break the line. An empty layout makes at(0) throw,
        // which fails the test instead of reading past the end.
        return TextLayout::build(t, {0, 0, 10, 10}, 1.f, *atlas).lines.at(0).width;
    }
};

TEST_F(Layout, LinesBreakAtSpacesAndInsideWordsTooLong) {
    text.fontSize = 40;
    // The threshold for the first two cases: one unit more holds "alpha beta" on a line, one unit
    // less sends "beta" to the next. There "gamma" must not fit beside "beta" either.
    const float two = widthOf("alpha beta");
    struct Case {
        std::string text;
        float width;
        bool wrap;
        std::vector<std::string> lines;
    };
    // Beyond plain wrapping, the cases pin that '\r' before '\n' is not shown, that an empty line
    // between breaks is kept, and that an empty string still gives one line.
    const Case cases[] = {
        {"alpha beta gamma", two + 1, true, {"alpha beta", "gamma"}},
        {"alpha beta gamma", two - 1, true, {"alpha", "beta", "gamma"}},
        {"alpha beta gamma", 10, false, {"alpha beta gamma"}},
        {"abcdefghij", widthOf("abcde") + 1, true, {"abcde", "fghij"}},
        {"one\ntwo\r\n\nthree", 2000, true, {"one", "two", "", "three"}},
        {"a\nb", 1, false, {"a", "b"}},
        {"hang   ", widthOf("hang") + 1, true, {"hang"}},
        {"", 100, true, {""}},
    };
    for (const Case& c : cases) {
        text.wrap = c.wrap;
        const TextLayout l = lay(c.text, {0, 0, c.width, 500});
        std::vector<std::string> got;
        for (const auto& line : l.lines)
            got.push_back(line.text);
        EXPECT_EQ(got, c.lines) << c.text << " in " << c.width;
        // Unwrapped text may be wider than its box, as "a\nb" in a width of 1 is, so the limit
        // holds for wrapped cases alone.
        if (c.wrap && c.width > 100) {
            for (const auto& line : l.lines)
                EXPECT_LE(line.width, c.width) << line.text;
        }
    }
    EXPECT_FLOAT_EQ(widthOf("hang   "), widthOf("hang")) << "trailing blanks take no width";
}

TEST_F(Layout, AlignmentPlacesEachLineAndTheBlock) {
    using A = Text::Alignment;
    text.fontSize = 40;
    // Spans -300..300 across and -100..300 up, with its centre at (0, 100). The corner is off the
    // origin, so positions left relative to the corner would miss.
    const Rect box{-300, -100, 600, 400};
    // Can be dereferenced because SetUp has asked for the same face and size.
    const FontAtlas::Metrics m = *atlas->metrics(FontAtlas::Face::Regular, 40);
    struct Case {
        A a;
        int column; // 0 left, 1 centre, 2 right
        int row;    // 0 upper, 1 middle, 2 lower
    };
    const Case cases[] = {{A::UpperLeft, 0, 0},  {A::UpperCenter, 1, 0},  {A::UpperRight, 2, 0},
                          {A::MiddleLeft, 0, 1}, {A::MiddleCenter, 1, 1}, {A::MiddleRight, 2, 1},
                          {A::LowerLeft, 0, 2},  {A::LowerCenter, 1, 2},  {A::LowerRight, 2, 2}};
    for (const Case& c : cases) {
        text.alignment = c.a;
        const TextLayout l = lay("wide line\nshort", box);
        ASSERT_EQ(l.lines.size(), 2u);
        for (const auto& line : l.lines) {
            const float expected = c.column == 0   ? box.x
                                   : c.column == 1 ? box.center().x - line.width / 2
                                                   : box.max().x - line.width;
            EXPECT_NEAR(line.left, expected, 0.5f) << static_cast<int>(c.a) << " " << line.text;
        }
        EXPECT_FLOAT_EQ(l.lines[0].baseline - l.lines[1].baseline, static_cast<float>(m.lineSkip));
        const float top = l.lines[0].baseline + static_cast<float>(m.ascent);
        // The descent is signed, negative below the baseline, so it is added just as the ascent
        // is.
        const float bottom = l.lines[1].baseline + static_cast<float>(m.descent);
        // Where the block's top belongs, from its height top - bottom. For a height of 90 that is
        // 300 in the upper row, 100 + 45 = 145 in the middle and -100 + 90 = -10 in the lower.
        const float expectedTop = c.row == 0   ? box.max().y
                                  : c.row == 1 ? box.center().y + (top - bottom) / 2
                                               : box.y + (top - bottom);
        EXPECT_NEAR(top, expectedTop, 0.5f) << static_cast<int>(c.a);
        // Whole pixels from the corner, so glyphs map one to one onto the screen.
        for (const auto& g : l.glyphs) {
            EXPECT_FLOAT_EQ(g.rect.x - box.x, std::round(g.rect.x - box.x));
            EXPECT_FLOAT_EQ(g.rect.y - box.y, std::round(g.rect.y - box.y));
        }
    }
}

TEST_F(Layout, GlyphsAreMadeAtTheScreenSizeAndGivenBackInUnits) {
    text.fontSize = 40;
    text.alignment = Text::Alignment::LowerLeft;
    const TextLayout full = lay("Hx", {0, 0, 1000, 200}, 1.f);
    // 40 units at half a pixel each make a 20-pixel font, and every pixel covers two units on the
    // way back.
    const TextLayout half = lay("Hx", {0, 0, 1000, 200}, 0.5f); // a 540-wide screen
    EXPECT_EQ(full.pixelSize, 40);
    EXPECT_EQ(half.pixelSize, 20);
    ASSERT_EQ(half.glyphs.size(), 2u);
    const FontAtlas::Glyph* h20 = atlas->glyph(FontAtlas::Face::Regular, 20, U'H');
    EXPECT_EQ(half.glyphs[0].atlasSize, h20->size);
    EXPECT_FLOAT_EQ(half.glyphs[0].rect.width, 2.f * static_cast<float>(h20->size.x))
        << "one pixel is two units";
    // The box starts at x = 0 and a pixel is two units here, so a whole pixel is an even number of
    // units.
    EXPECT_FLOAT_EQ(std::fmod(half.glyphs[1].rect.x, 2.f), 0.f) << "pen positions on whole pixels";
    EXPECT_TRUE(lay("Hx", {0, 0, 1000, 200}, 0.f).glyphs.empty());
    text.fontSize = 0;
    EXPECT_TRUE(lay("Hx", {0, 0, 1000, 200}, 1.f).glyphs.empty());
}

TEST_F(Layout, RichTextColoursBoldAndUnderline) {
    text.fontSize = 30;
    text.color = {1, 1, 1, 0.5f};
    text.underline = true;
    // The tags draw nothing, which leaves four glyphs. The bold run names no colour and so takes
    // the text's own.
    const TextLayout l = lay("<color=#ff0000>ab</color><b>cd</b>", {0, 0, 1000, 100});
    ASSERT_EQ(l.glyphs.size(), 4u);
    const glm::vec4 red{1, 0, 0, 0.5f};
    EXPECT_EQ(l.glyphs[0].color, red) << "the tag's colour with the text's alpha";
    EXPECT_EQ(l.glyphs[1].color, red);
    EXPECT_EQ(l.glyphs[2].color, text.color);
    const FontAtlas::Glyph* boldC = atlas->glyph(FontAtlas::Face::Bold, 30, U'c');
    EXPECT_EQ(l.glyphs[2].atlasPos, boldC->atlasPos) << "<b> draws from the bold face";
    ASSERT_EQ(l.underlines.size(), 2u) << "one line per colour run";
    EXPECT_EQ(l.underlines[0].color, red);
    EXPECT_EQ(l.underlines[1].color, text.color);
    const TextLayout::Line& line = l.lines[0];
    EXPECT_EQ(line.text, "abcd");
    EXPECT_FLOAT_EQ(l.underlines[0].rect.x, line.left);
    // Compared exactly: a rounding difference between the two ends would show as a gap or, in a
    // half-transparent colour, as a darker overlap.
    EXPECT_FLOAT_EQ(l.underlines[0].rect.max().x, l.underlines[1].rect.x) << "no gap between the runs";
    EXPECT_NEAR(l.underlines[1].rect.max().x, line.left + line.width, 1.f);
    EXPECT_LT(l.underlines[0].rect.max().y, line.baseline) << "under the baseline";
    EXPECT_GT(l.underlines[0].rect.y, line.baseline - 10);
}

// The outline is every letter again in the outline colour, shifted by its
// width all round, before the letters; the letters themselves stay put.
TEST_F(Layout, OutlineRingsEveryLetterBeforeTheLetters) {
    text.fontSize = 40;
    text.color = {1.f, 1.f, 1.f, 0.5f};
    const TextLayout plain = lay("69", {0, 0, 400, 100}, 2.f);
    ASSERT_EQ(plain.glyphs.size(), 2u);
    EXPECT_EQ(plain.outlineGlyphs, 0);

    struct Case {
        float width;      // reference units
        float ppu;        // pixels per unit
        int directions;   // copies of each letter
        float shiftUnits; // how far each copy moves
    };
    // The width in pixels, at least one, picks the number of directions. 2 × 0.5 is 1 pixel; 0.5 ×
    // 0.5 is 0.25, raised to 1 pixel, which is 2 units again; 4 × 1 and 3 × 2 are 4 and 6 pixels
    // and take sixteen.
    const Case cases[] = {
        {2.f, 0.5f, 8, 2.f},   // one pixel: eight directions
        {0.5f, 0.5f, 8, 2.f},  // under a pixel still draws one pixel
        {4.f, 1.f, 16, 4.f},   // wider: sixteen
        {3.f, 2.f, 16, 3.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        text.outlineWidth = c.width;
        text.outlineColor = {0.1f, 0.2f, 0.3f, 0.8f};
        const TextLayout l = lay("69", {0, 0, 400, 100}, c.ppu);
        const std::size_t n = 2;
        ASSERT_EQ(l.outlineGlyphs, static_cast<int>(n) * c.directions);
        // Two letters in eight directions are 16 copies and 18 glyphs in all; in sixteen
        // directions, 32 and 34.
        ASSERT_EQ(l.glyphs.size(), n * (static_cast<std::size_t>(c.directions) + 1));
        for (int i = 0; i < l.outlineGlyphs; ++i) {
            const TextLayout::Glyph& g = l.glyphs[static_cast<std::size_t>(i)];
            // Copies come in whole passes over the text, one pass per direction, so i % n finds
            // the letter: with 16 copies, copy 3 belongs to letter 1, at index 17.
            const TextLayout::Glyph& letter = l.glyphs[static_cast<std::size_t>(l.outlineGlyphs) + static_cast<std::size_t>(i) % n];
            // 0.8 × 0.5 = 0.4, so a fading text takes its outline along.
            EXPECT_EQ(g.color, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f)) << "the outline's alpha times the text's";
            EXPECT_EQ(g.atlasPos, letter.atlasPos) << "the same letter";
            // Just the distance is compared. Diagonal copies must be as far out as straight ones,
            // which makes the ring round.
            const float shift = glm::length(glm::vec2(g.rect.x - letter.rect.x, g.rect.y - letter.rect.y));
            EXPECT_NEAR(shift, c.shiftUnits, 1e-3f);
        }
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(l.glyphs[static_cast<std::size_t>(l.outlineGlyphs) + i].color, text.color) << "letters last";
    }
    text.outlineWidth = 3.f;
    // The width stays positive, so the alpha alone has to turn the outline off.
    text.outlineColor.a = 0.f;
    EXPECT_EQ(lay("69", {0, 0, 400, 100}).outlineGlyphs, 0) << "a clear outline is none";
}

} // namespace
