/*
 * Checks the code-drawn sprites by reading single pixels, so there are no reference images to keep
 * in step. Each test builds its own sprites, through a factory or by name through builtIn, and
 * shares no state with the others, so their order does not matter. The samples sit at spots where
 * a shape must be solid, clear or partly covered, and most limits are ranges, which leaves exact
 * shades and smoothing free to change. The coordinates are tied to the sizes passed in: another
 * size or radius means new sample points.
 */
#include "engine/ui/UiArt.hpp"

#include <gtest/gtest.h>

using namespace vb;

namespace {

// Returns int rather than the 8-bit channel, so failures print a number and not a character.
int alpha(const Sprite& s, int x, int y) {
    return s.pixel(x, y).a;
}

// Stretching the middle of a sliced sprite repeats its middle rows and
// columns: they must be the same all across, or the stretch shows seams.
void expectUniformMiddle(const Sprite& s) {
    // Only the left border and the width are read, so this holds for square sprites with the same
    // border on all four sides. With a border of half the size or more both loops would compare
    // nothing and pass.
    const int b = static_cast<int>(s.border.x), n = s.size().x;
    // Rows run over the full height, border rows included, because the top and bottom strips are
    // stretched sideways too. Column b is the reference for the others.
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
    // The corner's arc has its centre at (32, 32) and radius 32. This pixel's middle, (9.5, 9.5),
    // is 22.5 away on each axis, about 31.8 in all, so the edge runs through the pixel.
    const int arc = alpha(*s, 9, 9); // on the corner's arc: partly covered
    EXPECT_GT(arc, 40);
    EXPECT_LT(arc, 230);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            ASSERT_EQ(glm::u8vec3(s->pixel(x, y)), glm::u8vec3(255)) << "white: the colour tints it";
            // Both coordinates are mirrored at once, so this compares the sprite with itself
            // turned half round.
            ASSERT_EQ(s->pixel(x, y), s->pixel(95 - x, 95 - y)) << "symmetric";
        }
    expectUniformMiddle(*s);
}

TEST(UiArt, CircleAndShadow) {
    auto c = UiArt::circle(128);
    // A border of 63 on 128 pixels leaves columns 63 and 64 as the middle that is stretched.
    EXPECT_EQ(c->border, glm::vec4(63));
    EXPECT_EQ(alpha(*c, 64, 64), 255);
    // The pixel's middle is about 63.5 from the centre, so the rim at 64 only just covers it;
    // hence 250 and not an exact 255.
    EXPECT_GE(alpha(*c, 64, 0), 250) << "the rim touches the edge";
    EXPECT_EQ(alpha(*c, 0, 0), 0);
    EXPECT_EQ(alpha(*c, 15, 15), 0) << "outside the disc near the corner";
    // The middle of (18, 18) is about 64.3 from the centre, a fraction outside the radius of 64,
    // while (15, 15) above is at about 68.6 and wholly outside.
    const int rim = alpha(*c, 18, 18); // the rim passes through this pixel
    EXPECT_GT(rim, 10);
    EXPECT_LT(rim, 245);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            ASSERT_EQ(c->pixel(x, y), c->pixel(127 - x, y));

    auto s = UiArt::softShadow(128, 24, 24);
    // Blur 24 plus radius 24: the slice must hold the whole fade and the whole corner.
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
        // Adds 1 whenever the alpha differs from the pixel before. A hard edge would count 1, so
        // more than 20 proves a gradual ramp.
        steps += a != previous;
        previous = a;
    }
    EXPECT_GT(steps, 20) << "a soft ramp, not a hard edge";
    expectUniformMiddle(*s);
}

// The halo darkens around a face of the rounded rectangle's corners and never
// over it, so the face drawn under it keeps its true colour.
TEST(UiArt, HaloIsClearOverItsFace) {
    // The face is inset by the blur on each side: 128 - 2 * 24 = 80 pixels, the size of the
    // rounded rectangle built below. The border is 24 + 32 = 56.
    auto h = UiArt::halo(128, 32, 24);
    EXPECT_EQ(h->border, glm::vec4(56));
    EXPECT_EQ(h->name, UiArt::kHalo);
    // The face it surrounds: the rounded rectangle of the same corners, 24 in.
    auto face = UiArt::roundedRect(80, 32);
    // Face pixel (x, y) lies under halo pixel (x + 24, y + 24). Only fully opaque face pixels are
    // held to this, as on the smoothed edge the two may overlap.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            if (alpha(*face, x, y) == 255) {
                ASSERT_EQ(alpha(*h, x + 24, y + 24), 0) << "over the face at " << x << ", " << y;
            }
    EXPECT_GT(alpha(*h, 64, 22), 200) << "dark right outside the face's edge";
    EXPECT_EQ(alpha(*h, 64, 0), 0) << "and clear at its own edge";
    int previous = 255;
    // Walks from just outside the face, whose top row is 24, up to the sprite's edge.
    for (int y = 22; y >= 0; --y) {
        const int a = alpha(*h, 64, y);
        ASSERT_LE(a, previous) << "lighter outwards";
        previous = a;
    }
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(glm::u8vec3(h->pixel(i, 10)), glm::u8vec3(0)) << "black";
    expectUniformMiddle(*h);
}

TEST(UiArt, EdgeFadeRampsFromLeftToRight) {
    auto f = UiArt::edgeFade(64);
    ASSERT_EQ(f->size(), glm::ivec2(64, 4));
    EXPECT_EQ(f->border, glm::vec4(0.f));
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(alpha(*f, 0, y), 255);
        EXPECT_EQ(alpha(*f, 63, y), 0);
        for (int x = 1; x < 64; ++x)
            ASSERT_LE(alpha(*f, x, y), alpha(*f, x - 1, y)) << x;
        // Column 32 of 0 to 63 is a hair past half way, so an even ramp gives slightly less than
        // 128; the tolerance absorbs that.
        EXPECT_NEAR(alpha(*f, 32, y), 128, 12) << "half way at the middle";
    }
    EXPECT_EQ(glm::u8vec3(f->pixel(10, 1)), glm::u8vec3(255)) << "white: the strip's colour tints it";
}

// The done mark: a veil over the whole pin whose check mark is cut out, so the
// pin's own colour draws the check.
TEST(UiArt, DoneMarkIsAVeilWithTheCheckCutOut) {
    auto d = UiArt::doneMark(128);
    EXPECT_EQ(d->name, UiArt::kDoneMark);
    // This sample left of the check becomes the reference for the others, so the veil's strength
    // may change within the two limits without touching the rest.
    const int veil = alpha(*d, 20, 64);
    EXPECT_GT(veil, 120);
    EXPECT_LT(veil, 220) << "a veil, not a cover: the pin's colour shows through";
    EXPECT_EQ(alpha(*d, 64, 110), veil) << "the veil is even";
    EXPECT_EQ(alpha(*d, 55, 84), 0) << "the check's corner, low left of the middle";
    EXPECT_EQ(alpha(*d, 90, 50), 0) << "its long stroke up to the right";
    EXPECT_EQ(alpha(*d, 40, 64), 0) << "its short stroke";
    EXPECT_EQ(alpha(*d, 90, 90), veil) << "no check below the long stroke";
    EXPECT_EQ(alpha(*d, 0, 0), 0) << "round corners, as the pins have";
    EXPECT_EQ(alpha(*d, 64, 0), veil) << "the veil reaches the pin's edges";
    // A step of 7 samples a 19 × 19 grid. Clear pixels are skipped, so their colour is left open
    // here.
    for (int y = 0; y < 128; y += 7)
        for (int x = 0; x < 128; x += 7)
            if (alpha(*d, x, y) > 0) {
                ASSERT_EQ(glm::u8vec3(d->pixel(x, y)), glm::u8vec3(255)) << "white, for tinting";
            }
}

// Icons: what each must show where, read at the standard size (128). The
// points are in pixels from the top left.
TEST(UiArt, IconsShowTheirParts) {
    // The inner cast drops alpha, the outer one widens the channels to int for comparing with
    // ivec3 values.
    auto rgbAt = [](const Sprite& s, int x, int y) { return glm::ivec3(glm::u8vec3(s.pixel(x, y))); };
    auto coin = UiArt::coin(128);
    // All three points lie on the middle column: the plain face below the star, the ring near the
    // bottom edge, and the star's upper part. Their channel sums serve as brightness, so only the
    // order of the shades is fixed.
    const glm::ivec3 face = rgbAt(*coin, 64, 100), rim = rgbAt(*coin, 64, 124), starTop = rgbAt(*coin, 64, 42);
    EXPECT_EQ(alpha(*coin, 64, 100), 255);
    EXPECT_TRUE(face.r > face.g && face.g > face.b && face.b < 90) << "gold, not white: the coin is not tinted";
    EXPECT_LT(rim.r + rim.g + rim.b, face.r + face.g + face.b) << "a darker rim";
    EXPECT_GT(starTop.r + starTop.g + starTop.b, face.r + face.g + face.b) << "a light, raised star";

    auto star = UiArt::star(128);
    EXPECT_EQ(alpha(*star, 64, 64), 255);
    EXPECT_GE(alpha(*star, 64, 10), 200) << "the top point reaches up to the edge";
    EXPECT_EQ(alpha(*star, 64, 120), 0) << "a notch between the two lower points";
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            ASSERT_EQ(alpha(*star, x, y), alpha(*star, 127 - x, y)) << "upright and symmetric";
            if (alpha(*star, x, y) > 0) {
                ASSERT_EQ(rgbAt(*star, x, y), glm::ivec3(255)) << "white, for tinting";
            }
        }

    auto bomb = UiArt::bomb(128);
    const glm::ivec3 body = rgbAt(*bomb, 80, 100), spark = rgbAt(*bomb, 112, 14);
    // A sum under 300 means the channels average below 100 of 255.
    EXPECT_LT(body.r + body.g + body.b, 300) << "a dark body";
    EXPECT_TRUE(spark.r > 240 && spark.b < 200) << "a warm spark on the fuse";

    auto badge = UiArt::videoBadge(128);
    const glm::ivec3 ring = rgbAt(*badge, 64, 2), disc = rgbAt(*badge, 64, 16), play = rgbAt(*badge, 66, 64);
    EXPECT_EQ(ring, glm::ivec3(255));
    EXPECT_TRUE(disc.r > 200 && disc.g < 130) << "a red disc";
    EXPECT_EQ(play, glm::ivec3(255)) << "the white play triangle in the middle";
    EXPECT_LT(rgbAt(*badge, 40, 64).g, 150) << "the triangle points right: its left side is the disc";

    auto clock = UiArt::clock(128);
    EXPECT_GT(rgbAt(*clock, 40, 90).r, 240) << "a light face";
    EXPECT_LT(rgbAt(*clock, 64, 126 - 10).r, 120) << "a dark rim";
    EXPECT_LT(rgbAt(*clock, 64, 50).r, 120) << "a dark minute hand pointing up";

    auto brush = UiArt::brush(128);
    EXPECT_GT(alpha(*brush, 110, 18), 200) << "the handle at the upper right";
    EXPECT_GT(alpha(*brush, 34, 94), 200) << "the bristles at the lower left";
    EXPECT_EQ(alpha(*brush, 110, 110), 0);

    auto pointer = UiArt::pointer(128);
    EXPECT_EQ(alpha(*pointer, 64, 30), 255);
    EXPECT_GT(alpha(*pointer, 64, 106), 100) << "its point at the bottom";
    EXPECT_EQ(alpha(*pointer, 20, 106), 0);

    // The left column and bottom row stand for the margin. The done mark cannot join this list,
    // since its veil reaches the edges.
    for (const auto& icon : {coin, star, bomb, badge, clock, brush, pointer}) {
        SCOPED_TRACE(icon->name);
        EXPECT_EQ(icon->border, glm::vec4(0.f)) << "drawn whole, not sliced";
        for (int i = 0; i < 128; ++i) {
            ASSERT_EQ(alpha(*icon, 0, i), 0) << "a clear margin";
            ASSERT_EQ(alpha(*icon, i, 127), 0);
        }
    }
}

// A smaller icon keeps its look, and its transparent pixels carry the colour
// of the edge next to them rather than black, so filtering leaves no dark rim.
TEST(UiArt, IconsScaleAndBleedTheirColour) {
    auto small = UiArt::coin(32);
    ASSERT_EQ(small->size(), glm::ivec2(32, 32));
    // At a quarter of the size, (16, 24) matches (64, 96) on the 128 grid: the bare face between
    // star and rim.
    EXPECT_EQ(alpha(*small, 16, 24), 255);
    EXPECT_GT(small->pixel(16, 24).r, small->pixel(16, 24).b + 100);
    auto big = UiArt::coin(128);
    const glm::u8vec4 outside = big->pixel(64, 127); // just below the rim
    EXPECT_EQ(outside.a, 0);
    EXPECT_GT(outside.r, 150) << "rim colour, not black";
    EXPECT_EQ(UiArt::star(16)->size(), glm::ivec2(16, 16));
}

TEST(UiArt, SwitchTracksArePillsTheOnOneGreenTheOffOneGrey) {
    auto on = UiArt::builtIn(UiArt::kSwitchOn);
    auto off = UiArt::builtIn(UiArt::kSwitchOff);
    ASSERT_TRUE(on && off);
    for (const auto& s : {on, off}) {
        ASSERT_EQ(s->size(), glm::ivec2(150, 80));
        EXPECT_EQ(alpha(*s, 75, 40), 255);
        EXPECT_EQ(alpha(*s, 75, 0), 255) << "the straight edge reaches the top";
        EXPECT_EQ(alpha(*s, 0, 0), 0) << "round ends";
        EXPECT_EQ(alpha(*s, 149, 79), 0);
        // Half the height, 40, is the end's radius, so the round end meets the side at row 40
        // only.
        EXPECT_GE(alpha(*s, 0, 40), 128) << "the round end touches the side";
        // Green is compared because it is strong in both tracks, so one check serves the green and
        // the grey.
        EXPECT_LT(s->pixel(75, 1).g, s->pixel(75, 40).g) << "a darker rim";
    }
    const glm::u8vec4 green = on->pixel(75, 40), grey = off->pixel(75, 40);
    EXPECT_GT(green.g, green.r + 60);
    EXPECT_LT(std::abs(int(grey.g) - int(grey.r)), 12);
}

TEST(UiArt, GearHasTeethAroundARingWithAHole) {
    auto g = UiArt::gear(128);
    EXPECT_EQ(alpha(*g, 64, 64), 0) << "the hole";
    EXPECT_EQ(alpha(*g, 64 + 30, 64), 255) << "the ring";
    EXPECT_EQ(alpha(*g, 64 + 56, 64), 255) << "a tooth on the axis";
    // This point is about 47.5 from the centre, nearer than the tooth sample at 56, yet clear: the
    // outline must depend on the angle, which a plain ring would fail.
    EXPECT_EQ(alpha(*g, 64 + 44, 64 + 18), 0) << "the gap between two teeth";
    EXPECT_EQ(glm::u8vec3(g->pixel(64 + 30, 64)), glm::u8vec3(255)) << "white, for tinting";
}

// The magnifier: a clear glass inside a dark rim, the handle down to the right.
TEST(UiArt, MagnifierHasAGlassARimAndAHandle) {
    auto m = UiArt::magnifier(128);
    EXPECT_EQ(m->name, UiArt::kMagnifier);
    // Pixel rows run from the top; the glass's middle is at (52, 52).
    const glm::u8vec4 glass = m->pixel(60, 60);
    EXPECT_EQ(glass.a, 255);
    EXPECT_GT(glass.b, 200) << "light blue glass";
    // 39 rows straight above the glass's middle, where the rim passes.
    const glm::u8vec4 rim = m->pixel(52, 13);
    EXPECT_EQ(rim.a, 255);
    EXPECT_LT(rim.r, 120) << "a dark rim around it";
    // The handle follows the diagonal through (52, 52). The two clear corners below catch a
    // mirrored drawing.
    EXPECT_EQ(m->pixel(110, 110).a, 255) << "the handle's end, low right";
    EXPECT_EQ(m->pixel(110, 14).a, 0) << "nothing up to the right";
    EXPECT_EQ(m->pixel(14, 110).a, 0) << "nor down to the left";
}

TEST(UiArt, BuiltInsByName) {
    for (std::string_view n : {UiArt::kRoundedRect, UiArt::kCircle, UiArt::kSoftShadow, UiArt::kCoin, UiArt::kStar,
                               UiArt::kBomb, UiArt::kVideoBadge, UiArt::kClock, UiArt::kBrush, UiArt::kPointer,
                               UiArt::kHalo, UiArt::kEdgeFade, UiArt::kDoneMark, UiArt::kGear, UiArt::kSwitchOn,
                               UiArt::kSwitchOff, UiArt::kMagnifier}) {
        auto s = UiArt::builtIn(n);
        ASSERT_TRUE(s) << n;
        // The sprite must carry the very name it was asked for, not just exist.
        EXPECT_EQ(s->name, n);
    }
    // An unknown name gives nullptr even with the usual "ui/" prefix, not some default shape.
    EXPECT_FALSE(UiArt::builtIn("ui/square"));
}

} // namespace
