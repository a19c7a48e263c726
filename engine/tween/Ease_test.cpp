/*
 * Pins each easing curve at its start, middle and end, then checks overshoot, flat ends and
 * clamping at points in between. The end values are compared exactly and the rest within a
 * tolerance or a bound.
 */
#include "engine/tween/Ease.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace vb;

namespace {

TEST(Ease, KnownValuesAtStartMiddleAndEnd) {
    struct Case {
        Ease ease;
        const char* name;
        float atHalf;
    };
    // An Out curve mirrors its In curve, so their middles add up to 1, as 0.25 and 0.75 do for the
    // quadratic pair.
    const Case cases[] = {
        {Ease::Linear, "Linear", 0.5f},
        {Ease::InQuad, "InQuad", 0.25f},
        {Ease::OutQuad, "OutQuad", 0.75f},
        {Ease::InOutQuad, "InOutQuad", 0.5f},
        {Ease::InSine, "InSine", 1.f - 0.70710678f},
        {Ease::OutSine, "OutSine", 0.70710678f},
        {Ease::InOutSine, "InOutSine", 0.5f},
        {Ease::InCubic, "InCubic", 0.125f},
        {Ease::OutCubic, "OutCubic", 0.875f},
        {Ease::InOutCubic, "InOutCubic", 0.5f},
        {Ease::InQuint, "InQuint", 0.03125f},
        {Ease::OutQuint, "OutQuint", 0.96875f},
        // 1 + 2.70158 * (-0.5)^3 + 1.70158 * (-0.5)^2
        {Ease::OutBack, "OutBack", 1.0876975f},
        // 2^-5 * sin(0.425 * 2pi / 0.3) + 1 = 1 + 0.5 / 32
        {Ease::OutElastic, "OutElastic", 1.015625f},
        {Ease::InOutExpo, "InOutExpo", 0.5f},
    };
    for (const Case& c : cases) {
        // No tolerance here: a tween relies on 0 and 1 to land on its exact values.
        EXPECT_EQ(evaluate(c.ease, 0.f), 0.f) << c.name;
        EXPECT_NEAR(evaluate(c.ease, 0.5f), c.atHalf, 1e-5f) << c.name;
        EXPECT_EQ(evaluate(c.ease, 1.f), 1.f) << c.name;
    }
}

TEST(Ease, ShapesBetweenTheKnownPoints) {
    // Overshoot: OutBack peaks above 1 near t = 0.57; OutElastic swings past 1.
    EXPECT_GT(evaluate(Ease::OutBack, 0.6f), 1.09f);
    // At 0.1 the sine is at 30 degrees: 1 + 0.5 * 0.5 = 1.25.
    EXPECT_GT(evaluate(Ease::OutElastic, 0.1f), 1.2f);
    // InOutExpo is near 0 early and near 1 late, exactly 0 and 1 only at the ends.
    EXPECT_NEAR(evaluate(Ease::InOutExpo, 0.1f), 0.5f * std::exp2(-8.f), 1e-7f);
    EXPECT_GT(evaluate(Ease::InOutExpo, 0.01f), 0.f);
    EXPECT_LT(evaluate(Ease::InOutExpo, 0.99f), 1.f);
    // Outside [0, 1] the progress is clamped.
    EXPECT_EQ(evaluate(Ease::OutBack, -0.5f), 0.f);
    // Without the clamp the square would give 4.
    EXPECT_EQ(evaluate(Ease::InQuad, 2.f), 1.f);
}

} // namespace
