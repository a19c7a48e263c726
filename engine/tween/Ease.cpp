/*
 * Turns linear progress into eased progress with one closed formula per curve. The two clamps at
 * the top answer for both ends, so the formulas only see values strictly between 0 and 1 and need
 * not hit the ends exactly.
 */
#include "engine/tween/Ease.hpp"

#include <cmath>

namespace vb {

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kBackOvershoot = 1.70158f;
constexpr float kElasticPeriod = 0.3f;
} // namespace

float evaluate(Ease ease, float t) {
    if (t <= 0.f) return 0.f;
    // Needed for an exact landing: at 1 the InOutExpo formula alone would give 1 - 1/2048.
    if (t >= 1.f) return 1.f;
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return t * (2.f - t);
    case Ease::InOutQuad:
        // Both halves give 0.5 at t = 0.5, so the curve has no step there.
        return t < 0.5f ? 2.f * t * t : 1.f - 2.f * (1.f - t) * (1.f - t);
    case Ease::InSine:
        return 1.f - std::cos(t * kPi / 2.f);
    case Ease::OutSine:
        return std::sin(t * kPi / 2.f);
    case Ease::InOutSine:
        return (1.f - std::cos(kPi * t)) / 2.f;
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic: {
        const float u = 1.f - t;
        return 1.f - u * u * u;
    }
    case Ease::InOutCubic: {
        const float u = 1.f - t;
        return t < 0.5f ? 4.f * t * t * t : 1.f - 4.f * u * u * u;
    }
    case Ease::InQuint:
        return t * t * t * t * t;
    case Ease::OutQuint: {
        const float u = 1.f - t;
        return 1.f - u * u * u * u * u;
    }
    case Ease::OutBack: {
        const float u = t - 1.f;
        // u runs from -1 to 0; at -1 the terms are 1 - 2.70158 + 1.70158 = 0.
        return 1.f + (kBackOvershoot + 1.f) * u * u * u + kBackOvershoot * u * u;
    }
    case Ease::OutElastic:
        // A quarter period of delay (0.075) makes the sine start at -1, so f(0) = 0.
        return std::exp2(-10.f * t) * std::sin((t - kElasticPeriod / 4.f) * 2.f * kPi / kElasticPeriod) + 1.f;
    case Ease::InOutExpo:
        return t < 0.5f ? std::exp2(20.f * t - 10.f) / 2.f : (2.f - std::exp2(10.f - 20.f * t)) / 2.f;
    }
    return t;
}

} // namespace vb
