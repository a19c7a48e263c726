#include "engine/ui/UiArt.hpp"

#include <gtest/gtest.h>

using namespace vb;

namespace {

int alpha(const Sprite& s, int x, int y) {
    return s.pixel(x, y).a;
}

// Stretching the middle of a sliced sprite repeats its middle rows and
// columns: they must be the same all across, or the stretch shows seams.
void expectUniformMiddle(const Sprite& s) {
    const int b = static_cast<int>(s.border.x), n = s.size().x;
    for (int y = 0; y < n; ++y)
        for (int x = b; x < n - b; ++x)
            ASSERT_EQ(s.pixel(x, y), s.pixel(b, y)) << "row " << y << " column " << x;
    for (int x = 0; x < n; ++x)
        for (int y = b; y < n - b; ++y)
            ASSERT_EQ(s.pixel(x, y), s.pixel(x, b)) << "column " << x << " row " << y;
}

TEST(UiArt, RoundedRectangleIsSmoothAndSlicesCleanly) {
    auto s = UiArt::roundedRect(96, 32);
    ASSERT_EQ(s->size(), glm::ivec2(96, 96));
    EXPECT_EQ(s->border, glm::vec4(32));
    EXPECT_EQ(s->name, UiArt::kRoundedRect);
    EXPECT_EQ(alpha(*s, 48, 48), 255);
    EXPECT_EQ(alpha(*s, 48, 0), 255) << "straight edges are solid to the last pixel";
    EXPECT_EQ(alpha(*s, 0, 0), 0) << "corners are cut";
    EXPECT_EQ(alpha(*s, 95, 95), 0);
    const int arc = alpha(*s, 9, 9); // on the corner's arc: partly covered
    EXPECT_GT(arc, 40);
    EXPECT_LT(arc, 230);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            ASSERT_EQ(glm::u8vec3(s->pixel(x, y)), glm::u8vec3(255)) << "white: the colour tints it";
            ASSERT_EQ(s->pixel(x, y), s->pixel(95 - x, 95 - y)) << "symmetric";
        }
    expectUniformMiddle(*s);
}

TEST(UiArt, CircleAndShadow) {
    auto c = UiArt::circle(128);
    EXPECT_EQ(c->border, glm::vec4(63));
    EXPECT_EQ(alpha(*c, 64, 64), 255);
    EXPECT_GE(alpha(*c, 64, 0), 250) << "the rim touches the edge";
    EXPECT_EQ(alpha(*c, 0, 0), 0);
    EXPECT_EQ(alpha(*c, 15, 15), 0) << "outside the disc near the corner";
    const int rim = alpha(*c, 18, 18); // the rim passes through this pixel
    EXPECT_GT(rim, 10);
    EXPECT_LT(rim, 245);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            ASSERT_EQ(c->pixel(x, y), c->pixel(127 - x, y));

    auto s = UiArt::softShadow(128, 24, 24);
    EXPECT_EQ(s->border, glm::vec4(48));
    EXPECT_EQ(alpha(*s, 64, 64), 255);
    for (int i = 0; i < 128; ++i) {
        ASSERT_EQ(alpha(*s, i, 0), 0) << "it fades out before the edge";
        ASSERT_EQ(alpha(*s, 0, i), 0);
        ASSERT_EQ(glm::u8vec3(s->pixel(i, 64)), glm::u8vec3(0)) << "black";
    }
    int previous = 0, steps = 0;
    for (int x = 0; x <= 64; ++x) {
        const int a = alpha(*s, x, 64);
        ASSERT_GE(a, previous) << "darker towards the middle";
        steps += a != previous;
        previous = a;
    }
    EXPECT_GT(steps, 20) << "a soft ramp, not a hard edge";
    expectUniformMiddle(*s);
}

TEST(UiArt, BuiltInsByName) {
    for (std::string_view n : {UiArt::kRoundedRect, UiArt::kCircle, UiArt::kSoftShadow}) {
        auto s = UiArt::builtIn(n);
        ASSERT_TRUE(s) << n;
        EXPECT_EQ(s->name, n);
    }
    EXPECT_FALSE(UiArt::builtIn("ui/square"));
}

} // namespace
