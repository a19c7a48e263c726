/*
 * Converts sRGB colours to linear light, XYZ and Lab, and builds colour difference, contrast and
 * colour-blind simulation on those steps. Everything is a pure function over constant tables, with
 * no state or call order. The luminance and simulation paths clamp their input to 0..1 first; the
 * Lab path takes it as given.
 */
#include "engine/core/ColorScience.hpp"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vb {

namespace {

// D65, the white of sRGB, with Y = 1.
constexpr glm::dvec3 kWhite{0.95047, 1.0, 1.08883};

// The dichromat matrices at severity 1, rows of the linear RGB result.
using Rows = std::array<glm::dvec3, 3>;
// Each row sums to 1 within rounding, which keeps greys grey: equal channels in give equal
// channels out.
constexpr Rows kProtanopia = {glm::dvec3{0.152286, 1.052583, -0.204868}, glm::dvec3{0.114503, 0.786281, 0.099216},
                              glm::dvec3{-0.003882, -0.048116, 1.051998}};
constexpr Rows kDeuteranopia = {glm::dvec3{0.367322, 0.860646, -0.227968},
                                glm::dvec3{0.280085, 0.672501, 0.047413},
                                glm::dvec3{-0.011820, 0.042940, 0.968881}};
constexpr Rows kTritanopia = {glm::dvec3{1.255528, -0.076749, -0.178779}, glm::dvec3{-0.078411, 0.930809, 0.147602},
                              glm::dvec3{0.004733, 0.691367, 0.303900}};

// Cube root with a straight segment near zero, where the root's slope would grow without bound.
// The pieces meet at t = (6/29)^3, both giving 6/29. At t = 0 the result is 4/29, which makes L* =
// 116 * 4/29 - 16 = 0 for black.
double labF(double t) {
    constexpr double d = 6.0 / 29.0;
    return t > d * d * d ? std::cbrt(t) : t / (3.0 * d * d) + 4.0 / 29.0;
}

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }
double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

} // namespace

double ColorScience::toLinear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double ColorScience::toSrgb(double c) {
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

glm::dvec3 ColorScience::toLinear(glm::dvec3 c) { return {toLinear(c.r), toLinear(c.g), toLinear(c.b)}; }

glm::dvec3 ColorScience::toSrgb(glm::dvec3 c) { return {toSrgb(c.r), toSrgb(c.g), toSrgb(c.b)}; }

glm::dvec3 ColorScience::srgbToXyz(glm::dvec3 srgb) {
    const glm::dvec3 l = toLinear(srgb);
    // The rows add up to the white point, so sRGB white comes out of xyzToLab as L* 100 with a*
    // and b* at practically 0.
    return {0.4124564 * l.r + 0.3575761 * l.g + 0.1804375 * l.b,
            0.2126729 * l.r + 0.7151522 * l.g + 0.0721750 * l.b,
            0.0193339 * l.r + 0.1191920 * l.g + 0.9503041 * l.b};
}

glm::dvec3 ColorScience::xyzToLab(glm::dvec3 xyz) {
    const double fx = labF(xyz.x / kWhite.x), fy = labF(xyz.y / kWhite.y), fz = labF(xyz.z / kWhite.z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

glm::dvec3 ColorScience::srgbToLab(glm::dvec3 srgb) { return xyzToLab(srgbToXyz(srgb)); }

double ColorScience::deltaE2000(glm::dvec3 lab1, glm::dvec3 lab2) {
    const double L1 = lab1.x, a1 = lab1.y, b1 = lab1.z;
    const double L2 = lab2.x, a2 = lab2.y, b2 = lab2.z;
    const double C1 = std::hypot(a1, b1), C2 = std::hypot(a2, b2);
    const double Cbar = (C1 + C2) / 2.0;
    const double Cbar7 = std::pow(Cbar, 7.0);
    // G runs from 0.5 at no chroma towards 0 at high chroma, so a* is stretched by up to half for
    // near-greys and hardly at all for vivid colours.
    const double G = 0.5 * (1.0 - std::sqrt(Cbar7 / (Cbar7 + std::pow(25.0, 7.0))));
    const double a1p = (1.0 + G) * a1, a2p = (1.0 + G) * a2;
    const double C1p = std::hypot(a1p, b1), C2p = std::hypot(a2p, b2);
    auto hue = [](double b, double ap) {
        // A neutral colour has no hue; 0 is used, and the mean hue below relies on that.
        if (b == 0.0 && ap == 0.0) return 0.0;
        const double h = degrees(std::atan2(b, ap));
        return h < 0.0 ? h + 360.0 : h;
    };
    const double h1p = hue(b1, a1p), h2p = hue(b2, a2p);

    const double dLp = L2 - L1;
    const double dCp = C2p - C1p;
    double dhp = 0.0;
    // Takes the short way round the circle: from 350° to 10° the raw difference is -340, which
    // becomes 20. With a neutral on either side the hue difference stays 0.
    if (C1p * C2p != 0.0) {
        dhp = h2p - h1p;
        if (dhp > 180.0)
            dhp -= 360.0;
        else if (dhp < -180.0)
            dhp += 360.0;
    }
    const double dHp = 2.0 * std::sqrt(C1p * C2p) * std::sin(radians(dhp / 2.0));

    const double Lbarp = (L1 + L2) / 2.0;
    const double Cbarp = (C1p + C2p) / 2.0;
    // If one colour is neutral its hue is 0, so the plain sum is already the other colour's hue
    // and must not be halved.
    double hbarp = h1p + h2p;
    if (C1p * C2p != 0.0) {
        // Hues more than 180° apart are averaged across 0°: 340 and 10 sum to 350 and give 355,
        // while 350 and 10 sum to 360 and give 0.
        if (std::abs(h1p - h2p) <= 180.0)
            hbarp = (h1p + h2p) / 2.0;
        else if (h1p + h2p < 360.0)
            hbarp = (h1p + h2p + 360.0) / 2.0;
        else
            hbarp = (h1p + h2p - 360.0) / 2.0;
    }
    const double T = 1.0 - 0.17 * std::cos(radians(hbarp - 30.0)) + 0.24 * std::cos(radians(2.0 * hbarp)) +
                     0.32 * std::cos(radians(3.0 * hbarp + 6.0)) - 0.20 * std::cos(radians(4.0 * hbarp - 63.0));
    // The rotation peaks at 30° for a mean hue of 275° and fades quickly on both sides, so RT
    // matters only around blue.
    const double dTheta = 30.0 * std::exp(-std::pow((hbarp - 275.0) / 25.0, 2.0));
    const double Cbarp7 = std::pow(Cbarp, 7.0);
    const double RC = 2.0 * std::sqrt(Cbarp7 / (Cbarp7 + std::pow(25.0, 7.0)));
    const double l50 = (Lbarp - 50.0) * (Lbarp - 50.0);
    const double SL = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double SC = 1.0 + 0.045 * Cbarp;
    const double SH = 1.0 + 0.015 * Cbarp * T;
    const double RT = -std::sin(radians(2.0 * dTheta)) * RC;
    const double l = dLp / SL, c = dCp / SC, h = dHp / SH;
    // The cross term can be negative, but RC stays below 2 and the sine at or below sin 60°, so
    // |RT| is under 1.74. Below 2 it cannot outweigh c * c + h * h, and the root's argument stays
    // non-negative.
    return std::sqrt(l * l + c * c + h * h + RT * c * h);
}

double ColorScience::luminance(glm::dvec3 srgb) {
    const glm::dvec3 l = toLinear(glm::clamp(srgb, 0.0, 1.0));
    return 0.2126 * l.r + 0.7152 * l.g + 0.0722 * l.b;
}

double ColorScience::contrastRatio(glm::dvec3 a, glm::dvec3 b) {
    const double la = luminance(a), lb = luminance(b);
    // Taking max and min makes the argument order irrelevant, and the 0.05 keeps the divisor above
    // zero for black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string_view ColorScience::name(Deficiency d) {
    switch (d) {
    case Deficiency::Protanopia:
        return "protanopia";
    case Deficiency::Deuteranopia:
        return "deuteranopia";
    case Deficiency::Tritanopia:
        return "tritanopia";
    }
    return "?";
}

glm::dvec3 ColorScience::simulate(Deficiency d, glm::dvec3 srgb) {
    const Rows& m = d == Deficiency::Protanopia     ? kProtanopia
                    : d == Deficiency::Deuteranopia ? kDeuteranopia
                                                    : kTritanopia;
    // The matrices apply to linear light, so the colour is decoded before the products and encoded
    // again after.
    const glm::dvec3 l = toLinear(glm::clamp(srgb, 0.0, 1.0));
    const glm::dvec3 seen{glm::dot(m[0], l), glm::dot(m[1], l), glm::dot(m[2], l)};
    // Products can leave the range: pure red under protanopia gives blue -0.003882, which becomes
    // 0.
    return toSrgb(glm::clamp(seen, 0.0, 1.0));
}

} // namespace vb
