#include "engine/ui/TextSprite.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(TextSprite, WhiteGlyphsOverTheirOutlineOnAClearGround) {
    auto plain = TextSprite::make("4", 80, 0, {0.f, 0.f, 0.f, 1.f});
    auto outlined = TextSprite::make("4", 80, 6, {0.9f, 0.2f, 0.1f, 1.f});
    ASSERT_TRUE(plain);
    ASSERT_TRUE(outlined);
    EXPECT_EQ(outlined->size(), plain->size() + glm::ivec2(12)) << "the outline adds its width on every side";

    int white = 0, outline = 0, clear = 0;
    const glm::ivec2 size = outlined->size();
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const glm::u8vec4 p = outlined->pixel(x, y);
            if (p.a == 0) ++clear;
            if (p.a == 255 && p.r == 255 && p.g == 255 && p.b == 255) ++white;
            if (p.a == 255 && p.r == 230 && p.g == 51 && p.b == 26) ++outline;
        }
    EXPECT_GT(white, 200) << "the glyph's body is pure white (the image colour tints it)";
    EXPECT_GT(outline, 200);
    EXPECT_GT(clear, size.x * size.y / 4);
    EXPECT_EQ(outlined->pixel(0, 0).a, 0) << "corners are clear";
}

} // namespace
} // namespace vb
