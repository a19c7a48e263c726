/*
 * Draws pictures with TextSprite::make and reads their pixels back, first for the look of fill,
 * outline and ground, then for the reuse of fonts and pictures. The second test works with
 * counters that run for the whole process, so it compares them with values taken at its start.
 */
#include "engine/ui/TextSprite.hpp"

#include "engine/render/FontCache.hpp"
#include "engine/ui/FontAtlas.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(TextSprite, WhiteGlyphsOverTheirOutlineOnAClearGround) {
    auto plain = TextSprite::make("4", 80, 0, {0.f, 0.f, 0.f, 1.f});
    auto outlined = TextSprite::make("4", 80, 6, {0.9f, 0.2f, 0.1f, 1.f});
    ASSERT_TRUE(plain);
    ASSERT_TRUE(outlined);
    // Six pixels on each side make 12 in both directions.
    EXPECT_EQ(outlined->size(), plain->size() + glm::ivec2(12)) << "the outline adds its width on every side";

    int white = 0, outline = 0, clear = 0;
    const glm::ivec2 size = outlined->size();
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const glm::u8vec4 p = outlined->pixel(x, y);
            if (p.a == 0) ++clear;
            if (p.a == 255 && p.r == 255 && p.g == 255 && p.b == 255) ++white;
            // The outline colour as rounded bytes: 0.9 × 255 = 229.5 gives 230, 0.2 gives 51, and
            // 0.1 gives 25.5, so 26. Blended edge pixels count in none of the three sums.
            if (p.a == 255 && p.r == 230 && p.g == 51 && p.b == 26) ++outline;
        }
    EXPECT_GT(white, 200) << "the glyph's body is pure white (the image colour tints it)";
    EXPECT_GT(outline, 200);
    EXPECT_GT(clear, size.x * size.y / 4);
    EXPECT_EQ(outlined->pixel(0, 0).a, 0) << "corners are clear";
}


// The font is opened once for the UI and the pictures alike, and a picture
// asked for again is not drawn again.
TEST(TextSprite, PicturesAreDrawnOnceAndShareTheUisOpenFont) {
    FontAtlas atlas;
    const FontAtlas::Glyph* before = atlas.glyph(FontAtlas::Face::Bold, 57, U'7');
    ASSERT_TRUE(before);
    // Copied by value, because the atlas is reset before the comparison at the end.
    const glm::ivec2 glyphSize = before->size;
    // Taken after the atlas has loaded the bold face at 57, so that make() at the same size must
    // add no opening.
    const int opens = FontCache::shared().opens();
    const int drawn = TextSprite::drawnPictures();

    auto a = TextSprite::make("Garden 7", 57, 5, {0.2f, 0.5f, 0.3f, 1.f});
    ASSERT_TRUE(a);
    EXPECT_EQ(FontCache::shared().opens(), opens) << "the atlas's font at that size, already open";
    EXPECT_EQ(TextSprite::drawnPictures(), drawn + 1);
    auto b = TextSprite::make("Garden 7", 57, 5, {0.2f, 0.5f, 0.3f, 1.f});
    ASSERT_TRUE(b);
    EXPECT_NE(a, b) << "a sprite of its own";
    EXPECT_EQ(TextSprite::drawnPictures(), drawn + 1) << "the same pixels, not drawn again";
    ASSERT_EQ(a->size(), b->size());
    for (int y = 0; y < a->size().y; y += 3)
        for (int x = 0; x < a->size().x; x += 3)
            ASSERT_EQ(a->pixel(x, y), b->pixel(x, y)) << x << "," << y;
    // Anything else is another picture.
    struct Case {
        const char* text;
        int size, outline;
        // Each differs from the first picture in one part alone: text, size, outline, then the
        // blue of the colour.
        glm::vec4 color;
    } others[] = {{"Garden 8", 57, 5, {0.2f, 0.5f, 0.3f, 1.f}},
                  {"Garden 7", 58, 5, {0.2f, 0.5f, 0.3f, 1.f}},
                  {"Garden 7", 57, 4, {0.2f, 0.5f, 0.3f, 1.f}},
                  {"Garden 7", 57, 5, {0.2f, 0.5f, 0.4f, 1.f}}};
    int expected = drawn + 1;
    for (const Case& c : others) {
        ASSERT_TRUE(TextSprite::make(c.text, c.size, c.outline, c.color)) << c.text;
        EXPECT_EQ(TextSprite::drawnPictures(), ++expected) << c.text << " " << c.size << " " << c.outline;
    }
    // The outline drawn with the shared font is not left on it.
    atlas.reset();
    // The reset makes the atlas draw the digit anew from the shared font. An outline left on by
    // the last make() would give a larger glyph.
    const FontAtlas::Glyph* after = atlas.glyph(FontAtlas::Face::Bold, 57, U'7');
    ASSERT_TRUE(after);
    EXPECT_EQ(after->size, glyphSize);
}

} // namespace
} // namespace vb
