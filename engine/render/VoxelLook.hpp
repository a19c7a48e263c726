#pragma once
// VoxelLook: the numbers that decide how a voxel cell looks, kept in one
// place. The voxel batch uses them on the CPU (which faces a growing cube
// hides, how long a burst is listed) and its shaders are built from them:
// glslDefines() turns every value into a #define that the voxel and tile
// shaders read, so the two can never disagree.
//
//   float h = VoxelLook::growScale(start, now);      // the cube's height at `now`
//   std::string src = VoxelLook::glslDefines() + body; // VB_GROW_SECONDS, VB_TILE_TINT, ...
//
// Grow: a new cube rises out of its tile's plane, its height going from
// kGrowFrom to 1 over kGrowSeconds with an out-cubic ease. Burst: a quad of the
// cell colour just above the plane (kBurstLift) scales from 1 to kBurstTo
// (out-quad) while its alpha fades out (out-sine), over kBurstSeconds.
// Tiles: unselected ones are paper white tinted by kTileTint in all four
// channels, selected ones the batch's select colour; the number is dark ink
// with a light outline (so it reads on any tint), over a thin rim that makes
// neighbouring tiles read as a grid. With patterns on, the paper carries the
// number's pattern (TilePattern) around the number; with high contrast on,
// the number is black on white or white on black.

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <string>

namespace vb {

struct VoxelLook {
    // --- Animation ---
    static constexpr float kGrowSeconds = 0.3f;
    static constexpr float kGrowFrom = 0.1f;
    static constexpr float kBurstSeconds = 0.5f;
    static constexpr float kBurstTo = 2.f;
    static constexpr float kBurstLift = 0.02f;

    // --- Tiles ---
    static constexpr float kTileTint = 0.95f;
    static constexpr glm::vec4 kSelectColor{0.72f, 0.86f, 1.f, 1.f};
    // The rim, as a share of the tile's side, and its shade of the tint.
    static constexpr float kRimWidth = 1.f / 32.f;
    static constexpr float kRimShade = 200.f / 255.f;
    static constexpr glm::vec3 kInk{62.f / 255.f, 64.f / 255.f, 78.f / 255.f};
    static constexpr glm::vec3 kOutline{1.f, 1.f, 1.f};
    // The outline's width in distance-field units (see NumberAtlas: 0.5 is the
    // glyph's edge, 1/16 is one atlas pixel of a 64-pixel cell).
    static constexpr float kOutlineWidth = 0.2f;
    // Patterns (TilePattern): marks in this shade of the paper, kept this far
    // (distance-field units) outside the number's edge, so they never touch
    // its outline.
    static constexpr float kPatternShade = 0.82f;
    static constexpr float kPatternClear = 0.3f;
    // and inside a margin of the tile's edge (a share of its side), so each
    // tile keeps a clean border and neighbouring patterns never run together.
    static constexpr float kPatternInset = 0.07f;
    // High-contrast numbers: black or white ink, whichever contrasts more
    // with the paper (ColorScience::kInkSwitchLuminance), the other colour
    // as an outline that is always drawn, a little wider and bolder.
    static constexpr float kHighContrastOutlineWidth = 0.26f;
    static constexpr float kHighContrastBold = 0.03f;

    // --- Ambient occlusion ---
    // A cube's face corner is darkened by the cells in front of its face that
    // touch the corner: the two beside it (sharing an edge with the corner's
    // face cell) and the one diagonal to it.
    static constexpr float kAoOpen = 1.f; // nothing in front of the corner
    static constexpr float kAoOneNeighbour = 0.87f;
    static constexpr float kAoTwoNeighbours = 0.82f;
    static constexpr float kAoBothSides = 0.63f; // both side cells, whatever the diagonal
    static constexpr float occlusion(bool sideA, bool sideB, bool diagonal) {
        if (sideA && sideB) return kAoBothSides;
        switch (int(sideA) + int(sideB) + int(diagonal)) {
        case 0:
            return kAoOpen;
        case 1:
            return kAoOneNeighbour;
        default:
            return kAoTwoNeighbours;
        }
    }

    // --- Marks (cells called out to the player, VoxelBatch::setMarks) ---
    // The wash over a marked cell pulses this many times over kMarkSeconds,
    // up to kMarkWashAlpha; an outlined one gets a ring of kMarkRingWidth
    // around its tile (reaching kMarkRingOut beyond the tile's edge), drawn
    // over everything.
    static constexpr float kMarkSeconds = 1.2f;
    static constexpr int kMarkPulses = 3;
    static constexpr glm::vec3 kMarkWash{1.f, 0.93f, 0.55f};
    static constexpr float kMarkWashAlpha = 0.55f;
    static constexpr glm::vec4 kMarkRing{1.f, 0.42f, 0.24f, 0.95f};
    static constexpr float kMarkRingWidth = 0.16f;
    static constexpr float kMarkRingOut = 0.08f;
    // The wash's strength at `now` for marks set at `start`: 0 → 1 → 0 per
    // pulse (a sine squared), 0 before start and after kMarkSeconds.
    static float markPulse(float start, double now);

    // --- The formulas the shaders also compute ---
    // The cube's height factor at `now` (1 without a grow: growStart < 0).
    static float growScale(float growStart, double now);
    static float burstScale(float burstStart, double now);
    // The burst's alpha factor at `now`: 1 → 0.
    static float burstAlpha(float burstStart, double now);

    // Every value above as GLSL: "#define VB_GROW_SECONDS 0.3\n..." (floats
    // always with a decimal point, vectors as vec3/vec4), plus the atlas layout
    // (VB_ATLAS_COLUMNS).
    static std::string glslDefines();
};

} // namespace vb
