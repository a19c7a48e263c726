#pragma once
// PaletteReducer: cuts a model's colours down to what a player can tell apart
// on the palette strip.
//
//   PaletteReducer reducer(16);
//   PaletteReducer::Result r = reducer.reduce(points, palette);
//   PaletteReducer::apply(points, r);           // points now index r.palette
//
// Colours are compared in OKLab, where equal distances look about equally
// different. First every pair closer than kMergeDistance is merged (two
// shades nobody could tell apart would be two numbers for one colour), then
// the closest pair is merged again and again until at most maxColors remain.
// A merge keeps the colour used by more voxels (on a tie the one seen first)
// and keeps it exactly: the kept colours are colours of the source. At the end
// every voxel takes its nearest kept colour. Unused entries are dropped and
// the kept colours are numbered by first appearance in layer order (y up,
// then x, then z), so the same model always gives the same numbers.

#include "game/model/RGBAColor.hpp"
#include "game/model/VoxelGrid.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vb {

class PaletteReducer {
public:
    static constexpr int kDefaultColors = 16;
    // The game's palette strip holds at most this many.
    static constexpr int kMaxColors = 63;
    // OKLab distance below which two colours count as the same; about the
    // smallest step the eye notices.
    static constexpr double kMergeDistance = 0.02;

    struct Result {
        // The kept colours in their new numbering.
        std::vector<RGBAColor> palette;
        // Old palette number -> new one; VoxelGrid::kEmpty for unused numbers
        // (and for kEmpty itself).
        std::array<std::uint8_t, 256> remap{};
        // Distinct palette numbers the voxels used before reducing.
        int usedColors = 0;
    };

    // maxColors is 1..kMaxColors (asserted).
    explicit PaletteReducer(int maxColors = kDefaultColors);

    // Every value in points is kEmpty or below palette.size() (asserted), and
    // palette has at most 255 entries.
    Result reduce(const VoxelGrid& points, std::span<const RGBAColor> palette) const;

    // No merging: drops unused entries and keeps the others in their listed
    // order (for palettes a person wrote, whose order is deliberate).
    static Result keepUsed(const VoxelGrid& points, std::span<const RGBAColor> palette);

    // Rewrites every voxel through r.remap.
    static void apply(VoxelGrid& points, const Result& r);

    // sRGB channels on 0..255 to OKLab (L 0..1).
    static std::array<double, 3> toOklab(const RGBAColor& c);
    static double distance(const RGBAColor& a, const RGBAColor& b);

private:
    int maxColors_;
};

} // namespace vb
