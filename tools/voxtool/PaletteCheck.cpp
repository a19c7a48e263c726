/*
 * Compares the colours of a palette pair by pair as they appear under each colour deficiency, and
 * words the close pairs for a report. Colours pass from 0..255 channels to 0..1, through the
 * simulation and into Lab, where the distance is measured. A clash holds indices only, so describe
 * must be given the same swatch list that clashes was given.
 */
#include "tools/voxtool/PaletteCheck.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace vb::voxtool {

namespace {

glm::dvec3 srgb(const RGBAColor& c) {
    return glm::dvec3(c.r, c.g, c.b) / 255.0;
}

std::string swatchText(const PaletteCheck::Swatch& s) {
    // Channels are floats, so they are clamped and rounded to keep each one at two hex digits: 300
    // prints as ff.
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 255.f))); };
    std::string text =
        fmt::format("{} (#{:02x}{:02x}{:02x}", s.label, byte(s.color.r), byte(s.color.g), byte(s.color.b));
    if (!s.note.empty()) text += " " + s.note;
    return text + ")";
}

} // namespace

std::vector<PaletteCheck::Swatch> PaletteCheck::swatches(const std::vector<RGBAColor>& palette) {
    std::vector<Swatch> out;
    for (std::size_t i = 0; i < palette.size(); ++i)
        out.push_back({std::to_string(i + 1), palette[i], {}});
    return out;
}

std::vector<PaletteCheck::Clash> PaletteCheck::clashes(const std::vector<Swatch>& palette, double minDeltaE) {
    std::vector<Clash> out;
    const int n = static_cast<int>(palette.size());
    for (ColorScience::Deficiency d : ColorScience::kDeficiencies) {
        // Each colour is converted once per deficiency, not once per pair; 63 colours already make
        // 1953 pairs.
        std::vector<glm::dvec3> seen;
        for (const Swatch& s : palette)
            seen.push_back(ColorScience::srgbToLab(ColorScience::simulate(d, srgb(s.color))));
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b) {
                const double e = ColorScience::deltaE2000(seen[static_cast<std::size_t>(a)],
                                                          seen[static_cast<std::size_t>(b)]);
                // The comparison is strict, so a pair exactly at the threshold is no clash.
                if (e < minDeltaE) out.push_back({d, a, b, e});
            }
    }
    return out;
}

std::string PaletteCheck::describe(std::string_view source, const std::vector<Swatch>& palette, const Clash& clash,
                                   double minDeltaE) {
    return fmt::format("{}: {} and {} look alike with {}: CIEDE2000 ΔE {:.1f} < {}", source,
                       swatchText(palette[static_cast<std::size_t>(clash.a)]),
                       swatchText(palette[static_cast<std::size_t>(clash.b)]),
                       ColorScience::name(clash.deficiency), clash.deltaE, minDeltaE);
}

} // namespace vb::voxtool
