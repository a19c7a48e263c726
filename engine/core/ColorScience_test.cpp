/*
 * Holds the colour maths to known numbers and to properties that must hold for any correct
 * version. Reference tables cover Lab conversion and colour difference, round trips cover the
 * transfer curves, and a sweep over background colours covers the ink choice. The simulation is
 * checked against the matrix entries, then by comparing how far apart two colours remain once
 * simulated, which chains simulate, srgbToLab and deltaE2000.
 */
#include "engine/core/ColorScience.hpp"

#include <gtest/gtest.h>

using namespace vb;
using D = ColorScience::Deficiency;

namespace {

// White, black and mid grey must have a* and b* near 0, which fails if the XYZ matrix and the
// white point disagree. The primaries exercise each matrix column on its own.
TEST(ColorScience, SrgbToLabOfReferenceColours) {
    const struct {
        glm::dvec3 srgb;
        glm::dvec3 lab;
    } rows[] = {
        {{1, 1, 1}, {100.0, 0.0, 0.0}},
        {{0, 0, 0}, {0.0, 0.0, 0.0}},
        {{1, 0, 0}, {53.2408, 80.0925, 67.2032}},
        {{0, 1, 0}, {87.7347, -86.1827, 83.1793}},
        {{0, 0, 1}, {32.2970, 79.1875, -107.8602}},
        {{0.5, 0.5, 0.5}, {53.3889, 0.0, 0.0}},
    };
    for (const auto& r : rows) {
        const glm::dvec3 lab = ColorScience::srgbToLab(r.srgb);
        // The tolerances are absolute, in Lab units, with a little more room for a* and b*, whose
        // factors of 500 and 200 enlarge small differences in the constants.
        EXPECT_NEAR(lab.x, r.lab.x, 2e-3) << r.srgb.r << " " << r.srgb.g << " " << r.srgb.b;
        EXPECT_NEAR(lab.y, r.lab.y, 5e-3) << r.srgb.r << " " << r.srgb.g << " " << r.srgb.b;
        EXPECT_NEAR(lab.z, r.lab.z, 5e-3) << r.srgb.r << " " << r.srgb.g << " " << r.srgb.b;
    }
}

TEST(ColorScience, SrgbAndLinearRoundTripAcrossTheKnee) {
    // The values lie on both sides of the knee and on it. 0.04045 decodes through the straight
    // segment to just over 0.0031308, so it is encoded again through the power curve; the
    // tolerance covers that change of branch.
    for (double c : {0.0, 0.003, 0.04, 0.04045, 0.05, 0.2, 0.5, 0.9, 1.0})
        EXPECT_NEAR(ColorScience::toSrgb(ColorScience::toLinear(c)), c, 1e-7) << c; // the two knees differ a little
    // A round trip alone would also pass if both curves were wrong in matching ways, so one
    // decoded value is pinned.
    EXPECT_NEAR(ColorScience::toLinear(0.5), 0.214041, 1e-6);
}

// The test pairs published with the CIEDE2000 formula by Sharma, Wu and
// Dalal: hue averaging across 0°/360°, the hue-rotation term near blue, the
// lightness weighting near black and white.
TEST(ColorScience, DeltaE2000MatchesThePublishedTestPairs) {
    // Several neighbours differ only in the last digits to land on opposite sides of a branch.
    // With b* of 0.0009 against -0.0010 the hues are just under 180° apart and average near 270°;
    // with 0.0011 they are just over, and the average flips to about 90°. The expected difference
    // moves from 7.1792 to 7.2195.
    const struct {
        glm::dvec3 a, b;
        double expect;
    } rows[] = {
        {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
        {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
        {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
        {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
        {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
        {{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
        {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
        {{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2972, 0.0000}, 1.0000},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 1.8634, 0.5757}, 1.0000},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2592, 0.3350}, 1.0000},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
        {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
        {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
        {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
        {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
        {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
        {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (const auto& r : rows) {
        EXPECT_NEAR(ColorScience::deltaE2000(r.a, r.b), r.expect, 1e-4) << r.a.y << " " << r.b.y;
        // The difference must be symmetric, so the swapped order also runs the opposite sign of
        // each hue wrap.
        EXPECT_NEAR(ColorScience::deltaE2000(r.b, r.a), r.expect, 1e-4) << "swapped " << r.a.y;
    }
    // Exact equality is fair here: identical inputs make the lightness, chroma and hue terms all
    // exactly 0.
    EXPECT_EQ(ColorScience::deltaE2000({40, 10, -5}, {40, 10, -5}), 0.0);
}

TEST(ColorScience, ContrastRatioFollowsWcag) {
    EXPECT_NEAR(ColorScience::contrastRatio({0, 0, 0}, {1, 1, 1}), 21.0, 1e-9);
    EXPECT_NEAR(ColorScience::contrastRatio({1, 1, 1}, {1, 1, 1}), 1.0, 1e-12);
    // #777777 on white is the well-known just-failing grey, 4.48:1.
    EXPECT_NEAR(ColorScience::contrastRatio({119 / 255.0, 119 / 255.0, 119 / 255.0}, {1, 1, 1}), 4.48, 0.01);
    // Pure red has linear light 1 in one channel, so its luminance is the red weight itself.
    EXPECT_NEAR(ColorScience::luminance({1, 0, 0}), 0.2126, 1e-9);
    // At the switch luminance black and white contrast the same.
    const double l = ColorScience::kInkSwitchLuminance;
    // Both sides come to about 4.58, the lowest contrast the better ink can have.
    EXPECT_NEAR((l + 0.05) / 0.05, 1.05 / (l + 0.05), 1e-9);
    // Whichever ink the rule picks reaches 4.5:1 on every ground.
    for (int r = 0; r <= 255; r += 15)
        for (int g = 0; g <= 255; g += 15)
            for (int b = 0; b <= 255; b += 15) {
                // Steps of 15 give 18 levels per channel, 5832 grounds in all, including black and
                // white. The assertion is fatal, so a broken rule reports its first failing ground
                // instead of thousands.
                const glm::dvec3 ground{r / 255.0, g / 255.0, b / 255.0};
                const glm::dvec3 ink = ColorScience::darkInkReads(ground) ? glm::dvec3(0) : glm::dvec3(1);
                ASSERT_GE(ColorScience::contrastRatio(ink, ground), 4.5) << r << " " << g << " " << b;
            }
}

TEST(ColorScience, DichromatSimulation) {
    // The first column of each matrix: pure red in linear light, the
    // negative share clamped away.
    const glm::dvec3 redP = ColorScience::toLinear(ColorScience::simulate(D::Protanopia, {1, 0, 0}));
    // simulate returns sRGB, so its result is decoded again before being compared with the linear
    // matrix entries.
    EXPECT_NEAR(redP.r, 0.152286, 1e-6);
    EXPECT_NEAR(redP.g, 0.114503, 1e-6);
    EXPECT_NEAR(redP.b, 0.0, 1e-9);
    // Blue picks out the third column; its red entry, -0.178779, is clamped to 0.
    const glm::dvec3 blueT = ColorScience::toLinear(ColorScience::simulate(D::Tritanopia, {0, 0, 1}));
    EXPECT_NEAR(blueT.r, 0.0, 1e-9);
    EXPECT_NEAR(blueT.g, 0.147602, 1e-6);
    EXPECT_NEAR(blueT.b, 0.303900, 1e-6);
    // Greys look the same to everyone.
    for (D d : ColorScience::kDeficiencies)
        for (double v : {0.0, 0.25, 0.6, 1.0}) {
            // This holds because the matrix rows sum to 1; a mistyped entry in any row would tint
            // the greys.
            const glm::dvec3 s = ColorScience::simulate(d, {v, v, v});
            EXPECT_NEAR(s.r, v, 1e-4) << ColorScience::name(d);
            EXPECT_NEAR(s.g, v, 1e-4) << ColorScience::name(d);
            EXPECT_NEAR(s.b, v, 1e-4) << ColorScience::name(d);
        }
    // The confusions each kind is known for: a red and a green of like
    // lightness collapse for the red-green kinds only; a blue and a green for
    // tritanopia far more than for the others.
    auto seenDifference = [](D d, glm::dvec3 a, glm::dvec3 b) {
        // Both colours pass through the same simulation before they are compared, so the result is
        // the difference left for that viewer.
        return ColorScience::deltaE2000(ColorScience::srgbToLab(ColorScience::simulate(d, a)),
                                        ColorScience::srgbToLab(ColorScience::simulate(d, b)));
    };
    const glm::dvec3 red{0.80, 0.35, 0.20}, green{0.45, 0.55, 0.20};
    // The unsimulated difference is the yardstick, so the limits below are shares of it rather
    // than fixed numbers.
    const double plain = ColorScience::deltaE2000(ColorScience::srgbToLab(red), ColorScience::srgbToLab(green));
    EXPECT_LT(seenDifference(D::Protanopia, red, green), plain / 3);
    EXPECT_LT(seenDifference(D::Deuteranopia, red, green), plain / 3);
    // Guards against a simulation that flattens every colour pair: tritanopia must keep over half
    // of the red-green difference.
    EXPECT_GT(seenDifference(D::Tritanopia, red, green), plain / 2);
    const glm::dvec3 teal{0.20, 0.60, 0.75}, sea{0.25, 0.65, 0.50};
    // Compares two deficiencies on the same pair, so swapped matrices would show up here.
    EXPECT_LT(seenDifference(D::Tritanopia, teal, sea), seenDifference(D::Deuteranopia, teal, sea));
}

} // namespace
