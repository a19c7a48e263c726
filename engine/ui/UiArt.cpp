#include "engine/ui/UiArt.hpp"

#include "engine/core/Assert.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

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
std::shared_ptr<Sprite> paint(int size, glm::u8vec3 rgb, const std::function<float(glm::vec2)>& alphaAt,
                              std::string_view name) {
    VB_ASSERT(size > 0 && "a UI shape needs a positive size");
    std::vector<std::uint8_t> px(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    const float c = static_cast<float>(size) / 2.f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const glm::vec2 p{static_cast<float>(x) + 0.5f - c, c - (static_cast<float>(y) + 0.5f)};
            const float a = std::clamp(alphaAt(p), 0.f, 1.f);
            std::uint8_t* o = &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                                   static_cast<std::size_t>(x)) *
                                  4];
            o[0] = rgb.r;
            o[1] = rgb.g;
            o[2] = rgb.b;
            o[3] = static_cast<std::uint8_t>(std::lround(a * 255.f));
        }
    return Sprite::fromPixels({size, size}, px, std::string(name));
}

float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

} // namespace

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

std::shared_ptr<Sprite> UiArt::builtIn(std::string_view name) {
    if (name == kRoundedRect) return roundedRect(96, 32);
    if (name == kCircle) return circle(128);
    if (name == kSoftShadow) return softShadow(128, 24, 24);
    return nullptr;
}

} // namespace vb
