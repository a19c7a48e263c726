#pragma once
// VertexAOUtils: the ambient-occlusion shading of the coloured cubes. Every
// face corner of a cube is darkened by a factor that depends on which of the
// voxels in front of that corner are already coloured cubes.
//
//   auto colors = VertexAOUtils::GetAOVetexColorsByPosAndColor(grid, {3, 0, 4}, cell.color());
//   float a = colors[0].a;                       // 1 open, 0.87, 0.82, 0.63 darkest
//   VertexAOUtils::updateAOAround(grid, cell);   // after entering a new cube into the grid
//
// The cube mesh has 24 vertices, four per face; vertex i lies on the face with
// outward normal N at the corner reached from the face centre by s1 and s2
// (row i of PadDirections). Pads[i] lists the four voxels that shade it: N (across
// the face), N + s1 and N + s2 (beside the corner) and N + s1 + s2 (diagonal).
//
// Factors are kept as one byte per vertex (factor × 255 rounded); the four
// shading factors read back exactly (aoFactor(aoCode(0.87f)) == 0.87f), so the
// cells store 24 bytes instead of 24 colours.
//
// Triangle order: two triangles per face, face after face in order of the
// faces' first vertex. Each triangle (a, b, c) has cross(b - a, c - a) along
// the face's outward normal, which in our left-handed, y-up frame means it is
// wound clockwise when seen from outside the cube: the renderer culls with
// clockwise front faces.

#include "engine/render/VoxelCube.hpp"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>

namespace vb {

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

constexpr int dot3(glm::ivec3 a, glm::ivec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr glm::ivec3 cross3(glm::ivec3 a, glm::ivec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr bool same3(glm::ivec3 a, glm::ivec3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Fans every face from its first vertex: (a, b, c), (a, c, d) with c the
// corner opposite a, and b chosen so the winding faces outward. Re-splitting a
// fan (see resplitQuads) gives a fan again, so the winding survives it.
constexpr std::array<std::uint8_t, 36> makeCubeTriangles(const std::array<PadAxes, 24>& axes) {
    std::array<std::uint8_t, 36> out{};
    std::array<bool, 24> used{};
    int face = 0;
    for (int i = 0; i < 24; ++i) {
        if (used[i]) continue;
        int verts[4] = {-1, -1, -1, -1};
        int n = 0;
        for (int j = i; j < 24; ++j)
            if (same3(axes[j].n, axes[i].n) && n < 4) {
                verts[n++] = j;
                used[j] = true;
            }
        const glm::ivec3 cornerA = axes[i].s1 + axes[i].s2;
        int a = verts[0], b = -1, c = -1, d = -1;
        for (int k = 1; k < 4; ++k) {
            const glm::ivec3 corner = axes[verts[k]].s1 + axes[verts[k]].s2;
            if (same3(corner, -cornerA))
                c = verts[k];
            else if (b < 0)
                b = verts[k];
            else
                d = verts[k];
        }
        // Corners doubled: 2 × position = N + s1 + s2.
        auto at = [&](int v) { return axes[v].n + axes[v].s1 + axes[v].s2; };
        if (dot3(cross3(at(b) - at(a), at(c) - at(a)), axes[a].n) < 0) {
            const int t = b;
            b = d;
            d = t;
        }
        const int tri[6] = {a, b, c, a, c, d};
        for (int k = 0; k < 6; ++k)
            out[face * 6 + k] = static_cast<std::uint8_t>(tri[k]);
        ++face;
    }
    return out;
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
    // The triangle order of a fresh cube (see the header comment).
    static constexpr std::array<std::uint8_t, 36> cubeTriangles = detail::makeCubeTriangles(PadDirections);

    // --- Factors ---
    static constexpr float kOpen = 1.f; // nothing in front of the corner
    static constexpr float kOneNeighbour = 0.87f;
    static constexpr float kTwoNeighbours = 0.82f;
    static constexpr float kBothSides = 0.63f; // both side voxels, whatever the diagonal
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

    // Re-splits every quad along the diagonal with the larger sum of factors
    // (the anisotropy fix): for each run of six indices, l0..l3 are its distinct
    // vertices in order of first appearance; when f(l0) + f(l2) < f(l1) + f(l3)
    // the run becomes l3, l0, l1, l3, l1, l2. A tie keeps the current split.
    static void resplitQuads(std::array<std::uint8_t, 36>& triangles,
                             const std::array<std::uint8_t, 24>& codes);

    // --- Refreshing cells (called by the colouring controller) ---
    // After `cell` was entered into the grid: UpdateAOColor on every cube at
    // x-1..x+1, z-1..z+1 and y-1..y around its voxel (its own layer and the
    // one below, never above), inside the grid, the cell itself included.
    static void updateAOAround(const PaintedShape& grid, const ShapeDescription& cell);
    // UpdateAOColor on every cube of the grid (once, at set-up).
    static void updateAll(const PaintedShape& grid);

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
