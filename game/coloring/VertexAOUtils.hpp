#pragma once
// VertexAOUtils: the ambient-occlusion shading of the coloured cubes. Every
// face corner of a cube is darkened by a factor that depends on which of the
// voxels in front of that corner are already coloured cubes.
//
//   auto colors = VertexAOUtils::GetAOVetexColorsByPosAndColor(grid, {3, 0, 4}, cell.color());
//   float a = colors[0].a;                        // 1 open, 0.87, 0.82, 0.63 darkest
//   VertexAOUtils::updateAOAround(cells, cell);   // after entering a new cube into the grid
//
// The cube mesh has 24 vertices, four per face; vertex i lies on the face with
// outward normal N at the corner reached from the face centre by s1 and s2
// (row i of PadDirections). Pads[i] lists the four voxels that shade it: N (across
// the face), N + s1 and N + s2 (beside the corner) and N + s1 + s2 (diagonal).
//
// Factors are kept as one byte per vertex (factor × 255 rounded); the four
// shading factors read back exactly (aoFactor(aoCode(0.87f)) == 0.87f), so the
// cells store 24 bytes instead of 24 colours. How each face's quad is split
// for its factors (the anisotropy fix) is the cube's, not the rule's: the
// voxel batch re-splits whenever a cell's factors change (VoxelCube::resplit).

#include "engine/render/VoxelCube.hpp"
#include "engine/render/VoxelLook.hpp"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>

namespace vb {

class CellStore;
class PaintedShape;
class ShapeDescription;

namespace detail {

// A row of the table: the face normal N and the in-face directions s1, s2.
// The renderer's cube is built from the very same rows (its vertex i is this
// table's vertex i), so the table lives with the cube in the engine.
using PadAxes = CubeAxes;

using PadRow = std::array<glm::ivec3, 4>;

constexpr std::array<PadRow, 24> makePads(const std::array<PadAxes, 24>& axes) {
    std::array<PadRow, 24> rows{};
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const PadAxes& a = axes[i];
        rows[i] = {a.n, a.n + a.s1, a.n + a.s2, a.n + a.s1 + a.s2};
    }
    return rows;
}

constexpr std::uint8_t codeOf(float f) {
    return static_cast<std::uint8_t>(f * 255.f + 0.5f);
}

} // namespace detail

class VertexAOUtils {
public:
    // --- The offset table ---
    // Row i: the face normal N and the two in-face directions of vertex i.
    static constexpr const std::array<detail::PadAxes, 24>& PadDirections = detail::kCubeAxes;
    // Row i: N, N + s1, N + s2, N + s1 + s2 for vertex i. Built at compile time.
    static constexpr std::array<detail::PadRow, 24> Pads = detail::makePads(PadDirections);

    // --- The cube mesh ---
    // Vertex i's corner relative to the cube's centre, (±½, ±½, ±½).
    static glm::vec3 cubeVertex(int i);

    // --- Factors ---
    // The engine's voxel look holds them, so the story meshes shade alike.
    static constexpr float kOpen = VoxelLook::kAoOpen; // nothing in front of the corner
    static constexpr float kOneNeighbour = VoxelLook::kAoOneNeighbour;
    static constexpr float kTwoNeighbours = VoxelLook::kAoTwoNeighbours;
    static constexpr float kBothSides = VoxelLook::kAoBothSides; // both side voxels, whatever the diagonal
    // One byte per factor: factor × 255 rounded, clamped to 0..1 first.
    static std::uint8_t aoCode(float factor) {
        if (!(factor > 0.f)) return 0; // also NaN
        return factor >= 1.f ? 255 : detail::codeOf(factor);
    }
    // The factor of a code; the codes of the four shading factors give those
    // floats exactly.
    static float aoFactor(std::uint8_t code) { return factors()[code]; }

    // --- Occlusion ---
    // 1 when the grid position pos (each coordinate truncated toward zero)
    // holds a coloured cube, else 0; anything outside the grid is empty.
    static int isOccupied(const PaintedShape& grid, glm::vec3 pos);
    // The 24 vertex colours of a cube at grid position pos: r g b from color
    // (its alpha is not used), the occlusion factor in a.
    static std::array<glm::vec4, 24> GetAOVetexColorsByPosAndColor(const PaintedShape& grid, glm::vec3 pos,
                                                                   glm::vec4 color);
    // The same factors as codes, for a whole-number grid position: 27 grid
    // look-ups instead of up to 96. Cells use this.
    static std::array<std::uint8_t, 24> aoCodesAt(const PaintedShape& grid, glm::ivec3 pos);

    // --- Refreshing cells (called by the colouring controller) ---
    // After `cell` was entered into the store's grid: UpdateAOColor on every
    // cube at x-1..x+1, z-1..z+1 and y-1..y around its voxel (its own layer
    // and the one below, never above), inside the grid, the cell itself
    // included.
    static void updateAOAround(const CellStore& cells, const ShapeDescription& cell);
    // UpdateAOColor on every cube of the store's grid (once, at set-up).
    static void updateAll(const CellStore& cells);

private:
    static constexpr std::array<float, 256> makeFactors() {
        std::array<float, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[c] = static_cast<float>(c) / 255.f;
        for (float f : {kOpen, kOneNeighbour, kTwoNeighbours, kBothSides})
            t[detail::codeOf(f)] = f;
        return t;
    }
    static const std::array<float, 256>& factors() {
        static constexpr std::array<float, 256> table = makeFactors();
        return table;
    }
};

} // namespace vb
