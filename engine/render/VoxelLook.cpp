/*
 * Evaluates the grow, burst and mark animations as functions of a start time and the current time,
 * and prints the look constants as GLSL #define lines. Grow and burst first turn the two times
 * into a clamped fraction and then ease it, so they hold their end value once the duration has
 * passed. Nothing is kept between calls, so times may be asked for in any order.
 */
#include "engine/render/VoxelLook.hpp"

#include "engine/core/ColorScience.hpp"
#include "engine/render/NumberAtlas.hpp"
#include "engine/tween/Ease.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace vb {

namespace {

// Held at 0 before start and at 1 after the end; seconds must not be zero. Start 2, now 2.15 and
// seconds 0.3 give 0.5.
double progress(float start, double now, float seconds) {
    return std::clamp((now - static_cast<double>(start)) / seconds, 0.0, 1.0);
}

// A float GLSL reads as a float: always with a decimal point.
std::string glslFloat(float v) {
    std::string s = fmt::format("{}", v);
    // A whole number can print as "2", which GLSL takes for an int; text with a point or an
    // exponent is already a float literal.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

std::string glslVec(glm::vec3 v) {
    return fmt::format("vec3({}, {}, {})", glslFloat(v.x), glslFloat(v.y), glslFloat(v.z));
}

std::string glslVec(glm::vec4 v) {
    return fmt::format("vec4({}, {}, {}, {})", glslFloat(v.x), glslFloat(v.y), glslFloat(v.z),
                       glslFloat(v.w));
}

} // namespace

float VoxelLook::growScale(float growStart, double now) {
    if (growStart < 0.f) return 1.f;
    const auto p = static_cast<float>(progress(growStart, now, kGrowSeconds));
    // Halfway through, the out-cubic ease is at 0.875, so the height is 0.1 + 0.9 * 0.875 =
    // 0.8875.
    return kGrowFrom + (1.f - kGrowFrom) * evaluate(Ease::OutCubic, p);
}

float VoxelLook::burstScale(float burstStart, double now) {
    const auto p = static_cast<float>(progress(burstStart, now, kBurstSeconds));
    return 1.f + (kBurstTo - 1.f) * evaluate(Ease::OutQuad, p);
}

float VoxelLook::burstAlpha(float burstStart, double now) {
    const auto p = static_cast<float>(progress(burstStart, now, kBurstSeconds));
    return 1.f - evaluate(Ease::OutSine, p);
}

float VoxelLook::markPulse(float start, double now) {
    const double t = now - static_cast<double>(start);
    if (start < 0.f || t < 0.0 || t >= kMarkSeconds) return 0.f;
    // Each pulse is half a sine wave, and squaring makes them all positive: with 3 pulses in 1.2 s
    // the peaks fall 0.2, 0.6 and 1.0 s after start.
    const double s = std::sin(3.14159265358979 * kMarkPulses * t / kMarkSeconds);
    return static_cast<float>(s * s);
}

std::string VoxelLook::glslDefines() {
    std::string out;
    auto define = [&](const char* name, const std::string& value) {
        out += fmt::format("#define {} {}\n", name, value);
    };
    define("VB_GROW_SECONDS", glslFloat(kGrowSeconds));
    define("VB_GROW_FROM", glslFloat(kGrowFrom));
    define("VB_BURST_SECONDS", glslFloat(kBurstSeconds));
    define("VB_BURST_TO", glslFloat(kBurstTo));
    define("VB_BURST_LIFT", glslFloat(kBurstLift));
    define("VB_TILE_TINT", glslFloat(kTileTint));
    define("VB_SELECT_COLOR", glslVec(kSelectColor));
    define("VB_RIM_WIDTH", glslFloat(kRimWidth));
    define("VB_RIM_SHADE", glslFloat(kRimShade));
    define("VB_INK", glslVec(kInk));
    define("VB_OUTLINE", glslVec(kOutline));
    define("VB_OUTLINE_WIDTH", glslFloat(kOutlineWidth));
    define("VB_PATTERN_SHADE", glslFloat(kPatternShade));
    define("VB_PATTERN_CLEAR", glslFloat(kPatternClear));
    define("VB_PATTERN_INSET", glslFloat(kPatternInset));
    define("VB_INK_SWITCH", glslFloat(static_cast<float>(ColorScience::kInkSwitchLuminance)));
    define("VB_HC_OUTLINE_WIDTH", glslFloat(kHighContrastOutlineWidth));
    define("VB_HC_BOLD", glslFloat(kHighContrastBold));
    // Written without glslFloat so that it stays an integer in the shader.
    define("VB_ATLAS_COLUMNS", std::to_string(NumberAtlas::kColumns));
    return out;
}

} // namespace vb
