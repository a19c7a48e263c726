#include "engine/render/TilePattern.hpp"

#include <glm/glm.hpp>

#include <array>

namespace vb {

namespace {

// The pattern functions, as C++ here and, stringified, as GLSL. Only what
// both languages read alike: float literals with f, glm's names for the GLSL
// built-ins, no swizzles, no overloads, declared before use.
#define VB_SHARED_WITH_GLSL(...)                                                                                    \
    namespace shared {                                                                                             \
    using namespace glm;                                                                                           \
    __VA_ARGS__                                                                                                    \
    }                                                                                                              \
    constexpr const char* kSharedGlsl = #__VA_ARGS__;

VB_SHARED_WITH_GLSL(
    const int tpKinds = 16;
    const int tpVariants = 4;

    int tpKind(int number) { return number % tpKinds; }

    // Marks per tile side, by variant: the usual, finer, coarser, finest.
    float tpDensity(int number) {
        int v = (number / tpKinds) % tpVariants;
        return v == 0 ? 4.0f : v == 1 ? 6.0f : v == 2 ? 2.75f : 8.0f;
    }

    // A band of half width w around the middle of each unit of u.
    float tpBand(float u, float w) { return abs(fract(u) - 0.5f) - w; }

    // Kind k at c (cell units: one mark a unit), in cell units.
    float tpCell(int k, vec2 c) {
        vec2 f = fract(c) - 0.5f;
        float ax = abs(f.x);
        float ay = abs(f.y);
        float u = (c.x + c.y) * 0.70710678f;
        float v = (c.x - c.y) * 0.70710678f;
        if (k == 0) return tpBand(u, 0.17f);                       // diagonal stripes, falling to the right
        if (k == 1) return length(f) - 0.22f;                      // dots
        if (k == 2) return tpBand(c.y, 0.16f);                     // stripes across
        if (k == 3) {                                              // checks
            float inside = min(0.5f - ax, 0.5f - ay);
            float dark = mod(floor(c.x) + floor(c.y), 2.0f);
            return dark > 0.5f ? -inside : inside;
        }
        if (k == 4) return tpBand(length(c), 0.15f);               // rings about the middle
        if (k == 5) return min(tpBand(u, 0.08f), tpBand(v, 0.08f)); // cross-hatch
        if (k == 6) {                                              // waves
            float s = 0.2f * 6.2831853f * cos(c.x * 6.2831853f);
            return tpBand(c.y + 0.2f * sin(c.x * 6.2831853f), 0.14f) / sqrt(1.0f + s * s);
        }
        if (k == 7) {                                              // triangles, pointing up, rows staggered
            float tx = abs(fract(c.x + 0.5f * mod(floor(c.y), 2.0f)) - 0.5f);
            return max(-0.32f - f.y, 0.8575f * tx + 0.5145f * f.y - 0.1544f);
        }
        if (k == 8) return tpBand(c.x, 0.16f);                     // stripes up
        if (k == 9) return abs(length(f) - 0.26f) - 0.075f;        // circles
        if (k == 10) return min(ax, ay) - 0.07f;                   // grid
        if (k == 11) {                                             // diamonds: checks turned 45 degrees
            float du = abs(fract(u) - 0.5f);
            float dv = abs(fract(v) - 0.5f);
            float inside = min(0.5f - du, 0.5f - dv);
            float dark = mod(floor(u) + floor(v), 2.0f);
            return dark > 0.5f ? -inside : inside;
        }
        if (k == 12)                                               // zigzag
            return tpBand(c.y + abs(fract(c.x) - 0.5f), 0.15f) * 0.70710678f;
        if (k == 13) {                                             // crosses, turned 45 degrees, on the cells' corners
            vec2 g = fract(c + 0.5f) - 0.5f;
            float rx = abs(g.x + g.y) * 0.70710678f;
            float ry = abs(g.x - g.y) * 0.70710678f;
            return min(max(rx - 0.3f, ry - 0.08f), max(rx - 0.08f, ry - 0.3f));
        }
        if (k == 14) return tpBand(v, 0.17f);                      // diagonal stripes, rising to the right
        // bricks: every other row shifted by half a brick two cells long
        float row = floor(c.y);
        float bx = fract((c.x + 0.5f * mod(row, 2.0f)) * 0.5f) - 0.5f;
        return min((0.5f - abs(bx)) * 2.0f, 0.5f - ay) - 0.07f;
    }

    float tpDistance(int number, vec2 p) {
        float density = tpDensity(number);
        return tpCell(tpKind(number), p * density) / density;
    }

    // Full strength down to 5 pixels a mark, none from 2.5.
    float tpStrength(int number, float pixel) {
        float perMark = 1.0f / (tpDensity(number) * max(pixel, 1e-6f));
        return smoothstep(2.5f, 5.0f, perMark);
    }

    float tpCoverage(int number, vec2 p, float pixel) {
        float w = max(pixel, 1e-6f);
        return clamp(0.5f - tpDistance(number, p) / w, 0.0f, 1.0f) * tpStrength(number, pixel);
    }
)

#undef VB_SHARED_WITH_GLSL

static_assert(TilePattern::kKinds == 16 && TilePattern::kVariants == 4, "the shared code holds the same counts");

constexpr std::array<std::string_view, TilePattern::kKinds> kNames = {
    "diagonal stripes", "dots",     "stripes across", "checks",   "rings",   "cross-hatch",
    "waves",            "triangles", "stripes up",    "circles",  "grid",    "diamonds",
    "zigzag",           "crosses",  "rising stripes", "bricks"};

} // namespace

int TilePattern::kindOf(int number) { return shared::tpKind(number); }

float TilePattern::densityOf(int number) { return shared::tpDensity(number); }

std::string_view TilePattern::kindName(int kind) {
    return kind >= 0 && kind < kKinds ? kNames[static_cast<std::size_t>(kind)] : std::string_view("none");
}

float TilePattern::distance(int number, glm::vec2 p) { return shared::tpDistance(number, p); }

float TilePattern::coverage(int number, glm::vec2 p, float pixel) { return shared::tpCoverage(number, p, pixel); }

float TilePattern::strength(int number, float pixel) { return shared::tpStrength(number, pixel); }

std::string TilePattern::glsl() { return std::string(kSharedGlsl) + "\n"; }

} // namespace vb
