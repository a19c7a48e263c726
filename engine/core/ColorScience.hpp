#pragma once
// ColorScience: the colour maths behind colour-blind play and readable
// numbers: sRGB and linear light, CIELAB (D65) and the CIEDE2000 difference,
// WCAG's luminance and contrast ratio, and the simulation of the three
// dichromacies.
//
//   glm::dvec3 lab = ColorScience::srgbToLab({0.9, 0.3, 0.2});          // L* a* b*
//   double d = ColorScience::deltaE2000(lab, ColorScience::srgbToLab(other));
//   glm::dvec3 seen = ColorScience::simulate(ColorScience::Deficiency::Deuteranopia, rgb);
//   double c = ColorScience::contrastRatio(ink, face);                   // 1 .. 21
//   bool black = ColorScience::darkInkReads(face);                       // black ink beats white on it
//
// Colours are sRGB with channels 0..1 unless a name says linear. Simulation
// follows the dichromat matrices of Machado, Oliveira and Fernandes (2009) at
// severity 1, applied to linear RGB; the result is clamped to the displayable
// range and handed back in sRGB. Lab uses the D65 white of sRGB.

#include <glm/vec3.hpp>

#include <array>
#include <string_view>

namespace vb {

struct ColorScience {
    // --- sRGB ---
    static double toLinear(double srgb);
    static double toSrgb(double linear);
    static glm::dvec3 toLinear(glm::dvec3 srgb);
    static glm::dvec3 toSrgb(glm::dvec3 linear);

    // --- CIELAB ---
    static glm::dvec3 srgbToXyz(glm::dvec3 srgb);
    static glm::dvec3 xyzToLab(glm::dvec3 xyz);
    static glm::dvec3 srgbToLab(glm::dvec3 srgb);
    // The CIEDE2000 colour difference of two L* a* b* colours (kL = kC = kH = 1).
    static double deltaE2000(glm::dvec3 lab1, glm::dvec3 lab2);

    // --- Contrast (WCAG 2) ---
    // Relative luminance, 0 (black) .. 1 (white).
    static double luminance(glm::dvec3 srgb);
    // (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 black on white.
    static double contrastRatio(glm::dvec3 a, glm::dvec3 b);
    // The luminance at which black and white ink contrast equally with the
    // ground: sqrt(1.05 × 0.05) − 0.05. Above it black reads better.
    static constexpr double kInkSwitchLuminance = 0.17912878474779197;
    // Whether black ink contrasts at least as much as white on `ground`. The
    // better of the two always reaches 4.58:1.
    static bool darkInkReads(glm::dvec3 ground) { return luminance(ground) >= kInkSwitchLuminance; }

    // --- Colour vision ---
    enum class Deficiency { Protanopia, Deuteranopia, Tritanopia };
    static constexpr std::array<Deficiency, 3> kDeficiencies = {Deficiency::Protanopia, Deficiency::Deuteranopia,
                                                                Deficiency::Tritanopia};
    static std::string_view name(Deficiency d);
    // How `srgb` looks to a dichromat of kind d, in sRGB.
    static glm::dvec3 simulate(Deficiency d, glm::dvec3 srgb);
};

} // namespace vb
