#include "engine/ui/UiArt.hpp"

#include "engine/core/Assert.hpp"
#include "engine/render/TilePattern.hpp"
#include "engine/render/VoxelLook.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

// Index:
//   --- Shapes ---   rounded rectangle, circle, soft shadow, halo, edge fade (white or black, tinted)
//   --- Icons ---    coin, star, bomb, video badge, clock, brush, pointer, done mark, magnifier (painted in layers)
//   --- By name ---

namespace vb {

namespace {

// Signed distance from p to a rounded box centred at the origin with half
// extents `half` and corner radius r: negative inside.
float roundedBoxDistance(glm::vec2 p, glm::vec2 half, float r) {
    const glm::vec2 q = glm::abs(p) - half + glm::vec2(r);
    return glm::length(glm::max(q, glm::vec2(0.f))) + std::min(std::max(q.x, q.y), 0.f) - r;
}

// A size × size picture of the given colour whose alpha is coverage(distance)
// at each pixel centre.
std::shared_ptr<Sprite> paint(glm::ivec2 size, glm::u8vec3 rgb, const std::function<float(glm::vec2)>& alphaAt,
                              std::string_view name) {
    VB_ASSERT(size.x > 0 && size.y > 0 && "a UI shape needs a positive size");
    std::vector<std::uint8_t> px(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
    const glm::vec2 c = glm::vec2(size) / 2.f;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const glm::vec2 p{static_cast<float>(x) + 0.5f - c.x, c.y - (static_cast<float>(y) + 0.5f)};
            const float a = std::clamp(alphaAt(p), 0.f, 1.f);
            std::uint8_t* o = &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size.x) +
                                   static_cast<std::size_t>(x)) *
                                  4];
            o[0] = rgb.r;
            o[1] = rgb.g;
            o[2] = rgb.b;
            o[3] = static_cast<std::uint8_t>(std::lround(a * 255.f));
        }
    return Sprite::fromPixels(size, px, std::string(name));
}

std::shared_ptr<Sprite> paint(int size, glm::u8vec3 rgb, const std::function<float(glm::vec2)>& alphaAt,
                              std::string_view name) {
    return paint(glm::ivec2(size), rgb, alphaAt, name);
}

float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

} // namespace

// --- Shapes ---

std::shared_ptr<Sprite> UiArt::roundedRect(int size, int radius) {
    VB_ASSERT(radius >= 0 && 2 * radius <= size && "the corner radius is at most half the size");
    const float half = static_cast<float>(size) / 2.f;
    // Coverage of a pixel by the shape: its distance to the edge, mapped over one pixel.
    auto s = paint(
        size, {255, 255, 255},
        [&](glm::vec2 p) {
            return 0.5f - roundedBoxDistance(p, glm::vec2(half), static_cast<float>(radius));
        },
        kRoundedRect);
    s->border = glm::vec4(static_cast<float>(radius));
    return s;
}

std::shared_ptr<Sprite> UiArt::circle(int diameter) {
    const float r = static_cast<float>(diameter) / 2.f;
    auto s = paint(
        diameter, {255, 255, 255}, [&](glm::vec2 p) { return 0.5f - (glm::length(p) - r); }, kCircle);
    // One pixel short of the radius, so the middle row and column that stretch
    // are solid.
    s->border = glm::vec4(std::max(0.f, r - 1.f));
    return s;
}

std::shared_ptr<Sprite> UiArt::softShadow(int size, int radius, int blur) {
    VB_ASSERT(blur > 0 && 2 * (radius + blur) <= size && "the shadow's radius and blur must fit its size");
    const float inner = static_cast<float>(size) / 2.f - static_cast<float>(blur);
    const float b = static_cast<float>(blur);
    auto s = paint(
        size, {0, 0, 0},
        [&](glm::vec2 p) {
            const float d = roundedBoxDistance(p, glm::vec2(inner), static_cast<float>(radius));
            return 1.f - smoothstep(-b, b, d);
        },
        kSoftShadow);
    s->border = glm::vec4(static_cast<float>(radius + blur));
    return s;
}

std::shared_ptr<Sprite> UiArt::halo(int size, int radius, int blur) {
    VB_ASSERT(blur > 0 && 2 * (radius + blur) <= size && "the halo's radius and blur must fit its size");
    const float inner = static_cast<float>(size) / 2.f - static_cast<float>(blur);
    const float b = static_cast<float>(blur);
    auto s = paint(
        size, {0, 0, 0},
        [&](glm::vec2 p) {
            const float d = roundedBoxDistance(p, glm::vec2(inner), static_cast<float>(radius));
            // Clear inside (with the face's own half-pixel edge), fading out beyond it.
            const float inside = std::clamp(0.5f - d, 0.f, 1.f);
            return (1.f - inside) * (1.f - smoothstep(0.f, b, d));
        },
        kHalo);
    s->border = glm::vec4(static_cast<float>(radius + blur));
    return s;
}

std::shared_ptr<Sprite> UiArt::edgeFade(int width) {
    VB_ASSERT(width >= 2 && "an edge fade needs two columns");
    const float w = static_cast<float>(width);
    return paint(
        glm::ivec2(width, 4), {255, 255, 255},
        [w](glm::vec2 p) { return 1.f - smoothstep(0.f, 1.f, (p.x + w / 2.f - 0.5f) / (w - 1.f)); }, kEdgeFade);
}

// --- Icons ---
//
// Each icon is designed on a 128-unit square (origin in the middle, y up) and
// painted in layers, back to front: a layer is a signed distance (negative
// inside) and a colour, composed over what lies below with straight alpha.

namespace {

constexpr float kDesign = 128.f;

using Field = std::function<float(glm::vec2)>;     // signed distance in design units
using Paint = std::function<glm::vec4(glm::vec2)>; // straight RGBA, 0..1

glm::vec4 rgb(float r, float g, float b, float a = 1.f) { return {r, g, b, a}; }

float circleDistance(glm::vec2 p, glm::vec2 centre, float radius) { return glm::length(p - centre) - radius; }

// A stroke of `radius` around the segment a-b (a capsule).
float segmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b, float radius) {
    const glm::vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.f, 1.f);
    return glm::length(pa - ba * h) - radius;
}

// A capsule from a (radius ra) to b (radius rb): a tapering stroke.
float taperDistance(glm::vec2 p, glm::vec2 a, float ra, glm::vec2 b, float rb) {
    const glm::vec2 axis = b - a;
    const float h = glm::length(axis);
    const glm::vec2 along = axis / h, across{along.y, -along.x};
    glm::vec2 q{std::abs(glm::dot(p - a, across)), glm::dot(p - a, along)};
    const float k0 = (ra - rb) / h, k1 = std::sqrt(1.f - k0 * k0);
    const float k = glm::dot(q, glm::vec2(-k0, k1));
    if (k < 0.f) return glm::length(q) - ra;
    if (k > k1 * h) return glm::length(q - glm::vec2(0.f, h)) - rb;
    return glm::dot(q, glm::vec2(k1, k0)) - ra;
}

float triangleDistance(glm::vec2 p, glm::vec2 p0, glm::vec2 p1, glm::vec2 p2) {
    const glm::vec2 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
    const glm::vec2 v0 = p - p0, v1 = p - p1, v2 = p - p2;
    const glm::vec2 q0 = v0 - e0 * std::clamp(glm::dot(v0, e0) / glm::dot(e0, e0), 0.f, 1.f);
    const glm::vec2 q1 = v1 - e1 * std::clamp(glm::dot(v1, e1) / glm::dot(e1, e1), 0.f, 1.f);
    const glm::vec2 q2 = v2 - e2 * std::clamp(glm::dot(v2, e2) / glm::dot(e2, e2), 0.f, 1.f);
    const float s = e0.x * e2.y - e0.y * e2.x > 0.f ? 1.f : -1.f;
    const glm::vec2 d = glm::min(glm::min(glm::vec2(glm::dot(q0, q0), s * (v0.x * e0.y - v0.y * e0.x)),
                                          glm::vec2(glm::dot(q1, q1), s * (v1.x * e1.y - v1.y * e1.x))),
                                 glm::vec2(glm::dot(q2, q2), s * (v2.x * e2.y - v2.y * e2.x)));
    return -std::sqrt(d.x) * (d.y > 0.f ? 1.f : -1.f);
}

// A five-pointed star around `centre`, one point up, its tips `radius` out;
// `inner` (0..1) sets how deep the notches between the points are.
float starDistance(glm::vec2 p, glm::vec2 centre, float radius, float inner) {
    const glm::vec2 k1{0.809016994f, -0.587785252f}, k2{-k1.x, k1.y};
    p -= centre;
    p.x = std::abs(p.x);
    p -= 2.f * std::max(glm::dot(k1, p), 0.f) * k1;
    p -= 2.f * std::max(glm::dot(k2, p), 0.f) * k2;
    p.x = std::abs(p.x);
    p.y -= radius;
    const glm::vec2 ba = inner * glm::vec2(-k1.y, k1.x) - glm::vec2(0.f, 1.f);
    const float h = std::clamp(glm::dot(p, ba) / glm::dot(ba, ba), 0.f, radius);
    const float side = p.y * ba.x - p.x * ba.y;
    return glm::length(p - ba * h) * (side > 0.f ? 1.f : -1.f);
}

// A star whose outline is centred in its box (its tips reach `radius` up and
// about 0.81 × radius down from its own centre).
glm::vec2 starCentre(glm::vec2 boxCentre, float radius) { return boxCentre - glm::vec2(0.f, 0.0955f * radius); }

class Layers {
public:
    explicit Layers(int size) : size_(size), rgba_(static_cast<std::size_t>(size) * static_cast<std::size_t>(size)) {
        VB_ASSERT(size >= 16 && "an icon is at least 16 pixels square");
    }

    void fill(const Field& shape, const Paint& paint) {
        const float unit = kDesign / static_cast<float>(size_); // design units per pixel
        const float c = static_cast<float>(size_) / 2.f;
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) {
                const glm::vec2 p =
                    glm::vec2(static_cast<float>(x) + 0.5f - c, c - (static_cast<float>(y) + 0.5f)) * unit;
                // Coverage of the pixel: the distance to the edge in pixels, over one pixel.
                const float cover = std::clamp(0.5f - shape(p) / unit, 0.f, 1.f);
                if (cover <= 0.f) continue;
                glm::vec4 src = paint(p);
                src.a *= cover;
                glm::vec4& dst = at(x, y);
                const float a = src.a + dst.a * (1.f - src.a);
                if (a <= 0.f) continue;
                const glm::vec3 colour =
                    (glm::vec3(src) * src.a + glm::vec3(dst) * dst.a * (1.f - src.a)) / a;
                dst = glm::vec4(colour, a);
            }
    }
    void fill(const Field& shape, glm::vec4 colour) {
        fill(shape, [colour](glm::vec2) { return colour; });
    }

    std::shared_ptr<Sprite> sprite(std::string_view name) {
        bleed();
        std::vector<std::uint8_t> px(rgba_.size() * 4);
        for (std::size_t i = 0; i < rgba_.size(); ++i)
            for (int k = 0; k < 4; ++k)
                px[i * 4 + static_cast<std::size_t>(k)] =
                    static_cast<std::uint8_t>(std::lround(std::clamp(rgba_[i][k], 0.f, 1.f) * 255.f));
        return Sprite::fromPixels({size_, size_}, px, std::string(name));
    }

private:
    glm::vec4& at(int x, int y) {
        return rgba_[static_cast<std::size_t>(y) * static_cast<std::size_t>(size_) + static_cast<std::size_t>(x)];
    }

    // Gives the transparent pixels the colour of their painted neighbours, so
    // that filtering (mipmaps, a bilinear lookup at an edge) blends the edge
    // with its own colour instead of with black.
    void bleed() {
        std::vector<bool> known(rgba_.size());
        for (std::size_t i = 0; i < rgba_.size(); ++i) known[i] = rgba_[i].a > 0.f;
        for (int pass = 0; pass < 8; ++pass) {
            std::vector<bool> next = known;
            for (int y = 0; y < size_; ++y)
                for (int x = 0; x < size_; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(size_) +
                                          static_cast<std::size_t>(x);
                    if (known[i]) continue;
                    glm::vec3 sum{0.f};
                    int n = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = x + dx, ny = y + dy;
                            if (nx < 0 || ny < 0 || nx >= size_ || ny >= size_) continue;
                            const std::size_t j = static_cast<std::size_t>(ny) * static_cast<std::size_t>(size_) +
                                                  static_cast<std::size_t>(nx);
                            if (!known[j]) continue;
                            sum += glm::vec3(rgba_[j]);
                            ++n;
                        }
                    if (n == 0) continue;
                    rgba_[i] = glm::vec4(sum / static_cast<float>(n), 0.f);
                    next[i] = true;
                }
            known = std::move(next);
        }
        // Farther out (small mipmap levels only), the icon's mean colour.
        glm::vec3 mean{0.f};
        float weight = 0.f;
        for (const glm::vec4& c : rgba_) {
            mean += glm::vec3(c) * c.a;
            weight += c.a;
        }
        if (weight > 0.f) mean /= weight;
        for (std::size_t i = 0; i < rgba_.size(); ++i)
            if (!known[i]) rgba_[i] = glm::vec4(mean, 0.f);
    }

    int size_;
    std::vector<glm::vec4> rgba_;
};

} // namespace

std::shared_ptr<Sprite> UiArt::coin(int size) {
    Layers l(size);
    const glm::vec4 rim = rgb(0.83f, 0.5f, 0.09f);
    l.fill([](glm::vec2 p) { return circleDistance(p, {0.f, 0.f}, 62.f); }, rim);
    // The face, lit from above.
    l.fill([](glm::vec2 p) { return circleDistance(p, {0.f, 0.f}, 53.f); },
           [](glm::vec2 p) {
               const float t = std::clamp((p.y + 53.f) / 106.f, 0.f, 1.f);
               return glm::mix(rgb(0.99f, 0.66f, 0.13f), rgb(1.f, 0.86f, 0.32f), t);
           });
    l.fill([](glm::vec2 p) { return std::abs(glm::length(p) - 45.f) - 1.8f; }, rgb(0.9f, 0.56f, 0.1f, 0.9f));
    // A raised star: its shade below, the star above.
    const glm::vec2 centre = starCentre({0.f, 0.f}, 27.f);
    l.fill([centre](glm::vec2 p) { return starDistance(p, centre - glm::vec2(0.f, 3.f), 27.f, 0.48f) - 2.f; },
           rgb(0.8f, 0.46f, 0.07f));
    l.fill([centre](glm::vec2 p) { return starDistance(p, centre, 27.f, 0.48f) - 2.f; }, rgb(1.f, 0.93f, 0.56f));
    // A shine along the upper left of the face.
    l.fill([](glm::vec2 p) { return std::max(circleDistance(p, {0.f, 0.f}, 50.f), -circleDistance(p, {7.f, -7.f}, 50.f)); },
           rgb(1.f, 1.f, 1.f, 0.5f));
    return l.sprite(kCoin);
}

std::shared_ptr<Sprite> UiArt::star(int size) {
    Layers l(size);
    const glm::vec2 centre = starCentre({0.f, 0.f}, 58.f);
    l.fill([centre](glm::vec2 p) { return starDistance(p, centre, 58.f, 0.5f) - 4.f; }, rgb(1.f, 1.f, 1.f));
    return l.sprite(kStar);
}

std::shared_ptr<Sprite> UiArt::bomb(int size) {
    Layers l(size);
    const glm::vec2 body{-6.f, -8.f};
    // The fuse behind, then the body, its neck, the shine and the spark.
    l.fill([](glm::vec2 p) {
        return std::min(segmentDistance(p, {28.f, 32.f}, {37.f, 45.f}, 3.6f),
                        segmentDistance(p, {37.f, 45.f}, {47.f, 49.f}, 3.6f));
    },
           rgb(0.82f, 0.64f, 0.4f));
    l.fill([body](glm::vec2 p) { return circleDistance(p, body, 48.f); },
           [body](glm::vec2 p) {
               const float t = std::clamp(glm::length(p - body - glm::vec2(-16.f, 16.f)) / 70.f, 0.f, 1.f);
               return glm::mix(rgb(0.42f, 0.41f, 0.54f), rgb(0.2f, 0.19f, 0.27f), t);
           });
    l.fill(
        [](glm::vec2 p) {
            const glm::vec2 c{24.f, 26.f};
            const glm::vec2 q = glm::vec2(glm::dot(p - c, glm::vec2(0.7071f, 0.7071f)),
                                          glm::dot(p - c, glm::vec2(-0.7071f, 0.7071f)));
            return roundedBoxDistance(q, {8.f, 13.f}, 3.f);
        },
        rgb(0.52f, 0.52f, 0.62f));
    l.fill([](glm::vec2 p) { return segmentDistance(p, {-32.f, 6.f}, {-21.f, 21.f}, 5.5f); }, rgb(1.f, 1.f, 1.f, 0.55f));
    l.fill([](glm::vec2 p) { return starDistance(p, starCentre({48.f, 50.f}, 14.f), 14.f, 0.42f) - 1.f; },
           rgb(1.f, 0.62f, 0.16f));
    l.fill([](glm::vec2 p) { return circleDistance(p, {48.f, 50.f}, 5.f); }, rgb(1.f, 0.95f, 0.7f));
    return l.sprite(kBomb);
}

std::shared_ptr<Sprite> UiArt::videoBadge(int size) {
    Layers l(size);
    l.fill([](glm::vec2 p) { return circleDistance(p, {0.f, 0.f}, 62.f); }, rgb(1.f, 1.f, 1.f));
    l.fill([](glm::vec2 p) { return circleDistance(p, {0.f, 0.f}, 54.f); },
           [](glm::vec2 p) {
               const float t = std::clamp((p.y + 54.f) / 108.f, 0.f, 1.f);
               return glm::mix(rgb(0.9f, 0.24f, 0.36f), rgb(1.f, 0.45f, 0.5f), t);
           });
    // The play triangle, its centroid in the middle, its corners rounded.
    l.fill([](glm::vec2 p) { return triangleDistance(p, {-11.f, 21.f}, {-11.f, -21.f}, {22.f, 0.f}) - 5.f; },
           rgb(1.f, 1.f, 1.f));
    return l.sprite(kVideoBadge);
}

std::shared_ptr<Sprite> UiArt::clock(int size) {
    Layers l(size);
    const glm::vec4 ink = rgb(0.32f, 0.3f, 0.42f), accent = rgb(0.98f, 0.55f, 0.33f);
    const glm::vec2 c{0.f, -6.f};
    l.fill([](glm::vec2 p) { return roundedBoxDistance(p - glm::vec2(0.f, 54.f), {11.f, 7.f}, 3.f); }, ink);
    l.fill([](glm::vec2 p) { return roundedBoxDistance(p - glm::vec2(0.f, 46.f), {5.f, 6.f}, 1.f); }, ink);
    l.fill([c](glm::vec2 p) { return circleDistance(p, c, 54.f); }, ink);
    l.fill([c](glm::vec2 p) { return circleDistance(p, c, 45.f); }, rgb(0.99f, 0.98f, 0.96f));
    l.fill(
        [c](glm::vec2 p) {
            float d = 1e9f;
            for (glm::vec2 dir : {glm::vec2(0.f, 1.f), glm::vec2(1.f, 0.f), glm::vec2(0.f, -1.f), glm::vec2(-1.f, 0.f)})
                d = std::min(d, segmentDistance(p, c + dir * 34.f, c + dir * 39.f, 2.6f));
            return d;
        },
        ink);
    l.fill([c](glm::vec2 p) { return segmentDistance(p, c, c + glm::vec2(0.f, 28.f), 3.5f); }, ink);
    l.fill([c](glm::vec2 p) { return segmentDistance(p, c, c + glm::vec2(19.f, -11.f), 4.f); }, accent);
    l.fill([c](glm::vec2 p) { return circleDistance(p, c, 6.f); }, accent);
    return l.sprite(kClock);
}

std::shared_ptr<Sprite> UiArt::brush(int size) {
    Layers l(size);
    // Along the diagonal: the handle up to the right, the bristles down to the left.
    l.fill([](glm::vec2 p) { return segmentDistance(p, {14.f, 14.f}, {48.f, 48.f}, 10.f); }, rgb(0.86f, 0.6f, 0.36f));
    l.fill([](glm::vec2 p) { return segmentDistance(p, {20.f, 25.f}, {42.f, 47.f}, 2.5f); }, rgb(1.f, 0.82f, 0.6f));
    l.fill([](glm::vec2 p) { return segmentDistance(p, {0.f, 0.f}, {14.f, 14.f}, 14.f); }, rgb(0.76f, 0.77f, 0.84f));
    l.fill([](glm::vec2 p) { return segmentDistance(p, {13.f, -5.f}, {-5.f, 13.f}, 2.5f); }, rgb(0.6f, 0.6f, 0.7f));
    l.fill([](glm::vec2 p) { return taperDistance(p, {-6.f, -6.f}, 16.f, {-44.f, -44.f}, 3.f); },
           [](glm::vec2 p) {
               const float t = std::clamp(-(p.x + p.y) / 80.f, 0.f, 1.f);
               return glm::mix(rgb(0.98f, 0.48f, 0.6f), rgb(0.55f, 0.4f, 0.85f), t);
           });
    return l.sprite(kBrush);
}

std::shared_ptr<Sprite> UiArt::pointer(int size) {
    Layers l(size);
    l.fill([](glm::vec2 p) { return triangleDistance(p, {-42.f, 36.f}, {42.f, 36.f}, {0.f, -36.f}) - 8.f; },
           rgb(1.f, 1.f, 1.f));
    return l.sprite(kPointer);
}

std::shared_ptr<Sprite> UiArt::doneMark(int size) {
    Layers l(size);
    // The check: a short stroke down to the left corner and a long one up to
    // the right, on the mark's middle.
    const auto check = [](glm::vec2 p) {
        return std::min(segmentDistance(p, {-30.f, 2.f}, {-9.f, -20.f}, 8.f),
                        segmentDistance(p, {-9.f, -20.f}, {32.f, 24.f}, 8.f));
    };
    const float r = 0.18f * kDesign;
    l.fill(
        [check, r](glm::vec2 p) {
            return std::max(roundedBoxDistance(p, glm::vec2(kDesign / 2.f), r), -check(p));
        },
        rgb(1.f, 1.f, 1.f, 0.62f));
    return l.sprite(kDoneMark);
}

std::shared_ptr<Sprite> UiArt::gear(int size) {
    Layers l(size);
    // Eight rounded teeth around a ring with a round hole.
    l.fill(
        [](glm::vec2 p) {
            const float ring = circleDistance(p, {0.f, 0.f}, 42.f);
            float teeth = 1e9f;
            for (int i = 0; i < 8; ++i) {
                const float a = static_cast<float>(i) * 3.14159265f / 4.f;
                const glm::vec2 dir{std::cos(a), std::sin(a)};
                const glm::vec2 q{glm::dot(p, dir), glm::dot(p, glm::vec2(-dir.y, dir.x))};
                teeth = std::min(teeth, roundedBoxDistance(q - glm::vec2(46.f, 0.f), {14.f, 11.f}, 4.f));
            }
            const float body = std::min(ring, teeth);
            return std::max(body, -circleDistance(p, {0.f, 0.f}, 18.f));
        },
        rgb(1.f, 1.f, 1.f));
    return l.sprite(kGear);
}

std::shared_ptr<Sprite> UiArt::switchTrack(glm::ivec2 size, bool on) {
    VB_ASSERT(size.x >= size.y && size.y >= 8 && "a switch track is a pill at least 8 pixels high");
    const glm::vec2 half = glm::vec2(size) / 2.f;
    // The on colour is the game's accent green; the off one a quiet grey. A
    // rim two pixels wide, a little darker, keeps the track apart from a
    // light panel.
    const glm::vec3 face = on ? glm::vec3(0.30f, 0.78f, 0.45f) : glm::vec3(0.80f, 0.80f, 0.82f);
    const glm::vec3 rim = face * 0.85f;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const glm::vec2 p{static_cast<float>(x) + 0.5f - half.x, half.y - (static_cast<float>(y) + 0.5f)};
            const float d = roundedBoxDistance(p, half, half.y);
            const float a = std::clamp(0.5f - d, 0.f, 1.f);
            const float inRim = std::clamp(d + 2.5f, 0.f, 1.f);
            const glm::vec3 c = glm::mix(face, rim, inRim);
            std::uint8_t* o = &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size.x) +
                                   static_cast<std::size_t>(x)) *
                                  4];
            o[0] = static_cast<std::uint8_t>(std::lround(c.r * 255.f));
            o[1] = static_cast<std::uint8_t>(std::lround(c.g * 255.f));
            o[2] = static_cast<std::uint8_t>(std::lround(c.b * 255.f));
            o[3] = static_cast<std::uint8_t>(std::lround(a * 255.f));
        }
    return Sprite::fromPixels(size, px, std::string(on ? kSwitchOn : kSwitchOff));
}

std::string UiArt::patternName(int number) {
    return fmt::format("{}{}", kPatternPrefix, number);
}

std::shared_ptr<Sprite> UiArt::pattern(int number, int size) {
    Layers l(size);
    // Inside the border a tile keeps clear, with the pins' corners.
    const float inset = VoxelLook::kPatternInset * kDesign;
    const float r = 0.18f * kDesign - inset;
    l.fill(
        [number, r, inset](glm::vec2 p) {
            // The sprite spans one tile: the design square is the tile's -0.5..0.5.
            const float mark = TilePattern::distance(number, p / kDesign) * kDesign;
            return std::max(mark, roundedBoxDistance(p, glm::vec2(kDesign / 2.f - inset), r));
        },
        rgb(1.f, 1.f, 1.f));
    return l.sprite(patternName(number));
}

std::shared_ptr<Sprite> UiArt::magnifier(int size) {
    Layers l(size);
    const glm::vec2 c{-12.f, 12.f};
    const glm::vec4 ink = rgb(0.32f, 0.3f, 0.42f);
    // The handle down to the right, with a lighter collar where it meets the rim.
    l.fill([](glm::vec2 p) { return segmentDistance(p, {22.f, -22.f}, {48.f, -48.f}, 11.f); }, ink);
    l.fill([](glm::vec2 p) { return segmentDistance(p, {20.f, -20.f}, {27.f, -27.f}, 12.5f); }, rgb(0.52f, 0.52f, 0.62f));
    // The rim, then the glass with a soft blue and a shine at its upper left.
    l.fill([c](glm::vec2 p) { return circleDistance(p, c, 44.f); }, ink);
    l.fill([c](glm::vec2 p) { return circleDistance(p, c, 34.f); },
           [c](glm::vec2 p) {
               const float t = std::clamp(glm::length(p - c - glm::vec2(-12.f, 12.f)) / 50.f, 0.f, 1.f);
               return glm::mix(rgb(0.93f, 0.97f, 1.f), rgb(0.68f, 0.82f, 0.98f), t);
           });
    l.fill([c](glm::vec2 p) {
        return std::max(circleDistance(p, c, 25.f), -circleDistance(p, c + glm::vec2(5.f, -5.f), 25.f)) - 1.f;
    },
           rgb(1.f, 1.f, 1.f, 0.9f));
    return l.sprite(kMagnifier);
}

// --- By name ---

std::shared_ptr<Sprite> UiArt::builtIn(std::string_view name) {
    if (name == kRoundedRect) return roundedRect(96, 32);
    if (name == kCircle) return circle(128);
    if (name == kSoftShadow) return softShadow(128, 24, 24);
    // The palette pins' corners (32) with a 24-unit glow.
    if (name == kHalo) return halo(128, 32, 24);
    if (name == kEdgeFade) return edgeFade(64);
    if (name == kCoin) return coin(128);
    if (name == kStar) return star(128);
    if (name == kBomb) return bomb(128);
    if (name == kVideoBadge) return videoBadge(128);
    if (name == kClock) return clock(128);
    if (name == kBrush) return brush(128);
    if (name == kPointer) return pointer(128);
    if (name == kDoneMark) return doneMark(128);
    if (name == kGear) return gear(128);
    if (name == kSwitchOn) return switchTrack({150, 80}, true);
    if (name == kSwitchOff) return switchTrack({150, 80}, false);
    if (name.starts_with(kPatternPrefix)) {
        const std::string_view digits = name.substr(kPatternPrefix.size());
        int number = 0;
        if (digits.empty() || digits.size() > 2) return nullptr;
        for (char c : digits) {
            if (c < '0' || c > '9') return nullptr;
            number = number * 10 + (c - '0');
        }
        return pattern(number, 128);
    }
    if (name == kMagnifier) return magnifier(128);
    return nullptr;
}

} // namespace vb
