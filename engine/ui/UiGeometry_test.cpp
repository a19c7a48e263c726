/*
 * Checks the generated meshes by what they cover rather than by their exact triangles: sample
 * points go through covers(), totals through Mesh::area(), and texture coordinates are compared
 * with vertex positions. The cases run from radial and linear fills over sliced sprites and the
 * choice made by image() to clipping. Points are placed close to either side of an expected edge,
 * so a small shift of that edge shows.
 */
#include "engine/ui/UiGeometry.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace vb;

namespace {

// Whether p lies in some triangle of the mesh.
bool covers(const UiGeometry::Mesh& m, glm::vec2 p) {
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const glm::vec2 a = m.vertices[m.indices[i]].pos, b = m.vertices[m.indices[i + 1]].pos,
                        c = m.vertices[m.indices[i + 2]].pos;
        // The three cross products tell on which side of each edge p lies. Equal signs mean inside
        // for either winding, and 0 counts as inside, so points on an edge are covered.
        const float d1 = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        const float d2 = (c.x - b.x) * (p.y - b.y) - (c.y - b.y) * (p.x - b.x);
        const float d3 = (a.x - c.x) * (p.y - c.y) - (a.y - c.y) * (p.x - c.x);
        if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
    }
    return false;
}

// Centred on the origin with an area of 20000, of which the expected areas below are shares.
const Rect kRect{-100, -50, 200, 100}; // wider than tall: angles are measured as on a square

TEST(UiGeometry, RadialFillSweepsClockwiseFromTheTop) {
    struct Case {
        float amount;
        bool clockwise;
        std::vector<glm::vec2> in, out;
    };
    // At 0.125 the fill ends on the line from the centre to the corner (100, 50). At x = 60 that
    // line is at y = 30, so (60, 40) is covered; at x = 95 it is at 47.5, so (95, 20) is not.
    const Case cases[] = {
        {0.25f, true, {{50, 25}, {5, 45}, {95, 1}}, {{-50, 25}, {50, -25}, {-5, 45}}},
        {0.25f, false, {{-50, 25}, {-5, 45}}, {{50, 25}, {-50, -25}}},
        {0.5f, true, {{50, 25}, {50, -25}}, {{-50, 25}, {-50, -25}}},
        {0.125f, true, {{60, 40}, {5, 45}}, {{95, 20}, {-5, 45}}}, // up to the upper right corner
        {0.875f, true, {{-60, -40}, {-95, 20}}, {{-60, 40}}},
        {1.f, true, {{-99, 49}, {99, -49}, {-1, 49}}, {}},
    };
    for (const Case& c : cases) {
        UiGeometry::Mesh m;
        UiGeometry::filled(m, kRect, {0, 0, 1, 1}, Image::FillMethod::Radial360, c.clockwise, c.amount,
                           glm::vec4(1));
        for (glm::vec2 p : c.in)
            EXPECT_TRUE(covers(m, p)) << c.amount << " should cover " << p.x << "," << p.y;
        for (glm::vec2 p : c.out)
            EXPECT_FALSE(covers(m, p)) << c.amount << " should leave " << p.x << "," << p.y;
        // Every eighth ends on a corner or an edge centre: the area is exact there.
        if (std::fmod(c.amount * 8.f, 1.f) == 0.f) {
            // At 0.125 this is one triangle with sides of 50 and 100 at a right angle: 2500, an
            // eighth of 20000.
            EXPECT_NEAR(m.area(), c.amount * 200 * 100, 1e-2f) << c.amount;
        }
        // Texture coordinates follow positions across the rectangle.
        for (const UiVertex& v : m.vertices) {
            // This also holds for the counter-clockwise case, where a mirrored position with an
            // unmirrored texture would fail.
            EXPECT_NEAR(v.uv.x, (v.pos.x - kRect.x) / kRect.width, 1e-5f);
            EXPECT_NEAR(v.uv.y, (v.pos.y - kRect.y) / kRect.height, 1e-5f);
        }
    }
    UiGeometry::Mesh none;
    UiGeometry::filled(none, kRect, {0, 0, 1, 1}, Image::FillMethod::Radial360, true, 0.f, glm::vec4(1));
    EXPECT_TRUE(none.indices.empty());
}

TEST(UiGeometry, LinearFillsGrowFromTheLeftAndFromTheBottom) {
    UiGeometry::Mesh h, v;
    UiGeometry::filled(h, kRect, {0, 0, 1, 1}, Image::FillMethod::Horizontal, true, 0.3f, glm::vec4(1));
    UiGeometry::filled(v, kRect, {0, 0, 1, 1}, Image::FillMethod::Vertical, true, 0.3f, glm::vec4(1));
    // 0.3 of the width is 60, so the fill ends at x = -40, just short of the point at -39.
    // Vertically it ends at y = -20.
    EXPECT_NEAR(h.area(), 0.3f * 20000, 1e-2f);
    EXPECT_TRUE(covers(h, {-99, 0}));
    EXPECT_FALSE(covers(h, {-39, 0}));
    EXPECT_TRUE(covers(v, {0, -49}));
    EXPECT_FALSE(covers(v, {0, -19}));
    float maxU = 0;
    for (const UiVertex& p : h.vertices)
        maxU = std::max(maxU, p.uv.x);
    EXPECT_FLOAT_EQ(maxU, 0.3f) << "the sprite is cut, not squeezed";
}

TEST(UiGeometry, SlicedSpritesKeepTheirBordersAndStretchTheMiddle) {
    UiGeometry::Mesh m;
    // A 96-pixel sprite with 32-pixel corners over a 400 × 100 element.
    UiGeometry::sliced(m, {0, 0, 400, 100}, {96, 96}, glm::vec4(32), glm::vec4(1));
    // Neighbouring patches do not share vertices, so each of the nine brings its own four.
    ASSERT_EQ(m.vertices.size(), 9u * 4u);
    EXPECT_NEAR(m.area(), 400 * 100, 1e-2f);
    auto uvAt = [&](glm::vec2 pos) {
        for (const UiVertex& v : m.vertices)
            if (v.pos == pos) return v.uv;
        ADD_FAILURE() << "no vertex at " << pos.x << "," << pos.y;
        return glm::vec2(-1);
    };
    // One number stands for both coordinates, which works because the sprite and its borders are
    // the same in x and y.
    auto near = [](glm::vec2 a, float b) { return std::abs(a.x - b) < 1e-6f && std::abs(a.y - b) < 1e-6f; };
    EXPECT_TRUE(near(uvAt({32, 32}), 32.f / 96.f));
    EXPECT_TRUE(near(uvAt({368, 68}), 64.f / 96.f)) << "the corner patches stay 32 units";

    // Smaller than its borders: they shrink in proportion, nothing folds over.
    m.clear();
    // Only the width is too small: the side borders shrink from 32 to 20, while those at the top
    // and bottom keep their 32.
    UiGeometry::sliced(m, {0, 0, 40, 200}, {96, 96}, glm::vec4(32), glm::vec4(1));
    EXPECT_NEAR(m.area(), 40 * 200, 1e-2f);
    for (const UiVertex& v : m.vertices)
        EXPECT_TRUE(v.pos.x >= 0 && v.pos.x <= 40) << v.pos.x;
    // Left and right patches meet at x = 20 with different texture coordinates. uvAt returns the
    // first match, which is the lower left patch because sliced() appends it first.
    EXPECT_TRUE(near(uvAt({20, 32}), 32.f / 96.f));
}

TEST(UiGeometry, ImagesChooseTheirShape) {
    Image img;
    img.color = {0.2f, 0.4f, 0.6f, 0.8f};
    UiGeometry::Mesh m;
    UiGeometry::image(m, img, kRect, {50, 100}, glm::vec4(0));
    EXPECT_NEAR(m.area(), 20000, 1e-2f);
    EXPECT_EQ(m.vertices[0].color, img.color);

    m.clear();
    img.preserveAspect = true; // a tall 50 × 100 sprite in a wide box
    // The scale is the smaller of 4 and 1, so the picture spans x from -25 to 25, between the two
    // points checked below.
    UiGeometry::image(m, img, kRect, {50, 100}, glm::vec4(0));
    EXPECT_NEAR(m.area(), 50 * 100, 1e-2f);
    EXPECT_TRUE(covers(m, {24, 0}));
    EXPECT_FALSE(covers(m, {26, 0}));

    m.clear();
    img.type = Image::Type::Sliced; // without a sprite: a plain rectangle
    // preserveAspect is still set here, but has no proportions to keep without a sprite size.
    UiGeometry::image(m, img, kRect, {0, 0}, glm::vec4(10));
    EXPECT_EQ(m.vertices.size(), 4u);

    m.clear();
    img.type = Image::Type::Filled;
    img.preserveAspect = false;
    img.setFillAmount(0.5f);
    UiGeometry::image(m, img, kRect, {0, 0}, glm::vec4(0));
    EXPECT_NEAR(m.area(), 10000, 1e-2f) << "radial by default";
    EXPECT_FALSE(covers(m, {-50, 0}));
}

// Clipping to a convex polygon keeps what is inside, with the texture
// coordinates and colours of the points where the new corners fall.
TEST(UiGeometry, ClipToAConvexPolygon) {
    struct Case {
        const char* name;
        std::vector<glm::vec2> polygon;
        float area;
        std::vector<glm::vec2> in, out;
    };
    const std::vector<glm::vec2> circle = UiGeometry::ellipse({-50, -50, 100, 100}, 64);
    // The same corners in reverse order, to show that the winding of the polygon does not matter.
    std::vector<glm::vec2> clockwise(circle.rbegin(), circle.rend());
    // The disc has a radius of 50: (34, 34) is about 48.1 from its centre and inside, (37, 37)
    // about 52.3 and outside.
    const Case cases[] = {
        {"the right half", {{0, -100}, {200, -100}, {200, 100}, {0, 100}}, 100 * 100, {{50, 0}, {99, 49}}, {{-1, 0}}},
        {"a disc inside", circle, 3.14159f * 50 * 50, {{0, 0}, {0, 48}, {34, 34}}, {{37, 37}, {0, 51}, {-99, 0}}},
        {"the same disc, clockwise", clockwise, 3.14159f * 50 * 50, {{0, 0}}, {{37, 37}}},
        {"all of it", {{-500, -500}, {500, -500}, {500, 500}, {-500, 500}}, 200 * 100, {{-99, -49}}, {}},
        {"none of it", {{300, 300}, {400, 300}, {400, 400}}, 0, {}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiGeometry::Mesh m;
        UiGeometry::quad(m, kRect, {0, 0, 1, 1}, {1, 0, 0, 1});
        UiGeometry::clipToConvex(m, c.polygon);
        // One percent leaves room for the 64-sided polygon being a little smaller than the true
        // disc; the constant keeps a tolerance when the expected area is 0.
        EXPECT_NEAR(m.area(), c.area, c.area * 0.01f + 1e-3f);
        for (glm::vec2 p : c.in) EXPECT_TRUE(covers(m, p)) << p.x << ", " << p.y;
        for (glm::vec2 p : c.out) EXPECT_FALSE(covers(m, p)) << p.x << ", " << p.y;
        for (const UiVertex& v : m.vertices) {
            // The quad's texture runs from 0 at its left edge to 1 at its right.
            EXPECT_NEAR(v.uv.x, (v.pos.x - kRect.x) / kRect.width, 1e-4f);
            EXPECT_NEAR(v.uv.y, (v.pos.y - kRect.y) / kRect.height, 1e-4f);
            EXPECT_EQ(v.color, glm::vec4(1, 0, 0, 1));
        }
    }
}

} // namespace
