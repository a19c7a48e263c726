/*
 * Works out how dark each of a cube's 24 face corners is from the coloured voxels in front of it.
 * The rule exists twice: once with floats and single grid look-ups, once with byte codes read from
 * a 27-voxel bit mask, and both must agree for every neighbourhood. Both take their offsets from
 * Pads, the second through bit tables built at compile time. The refresh functions pick which
 * cubes to shade again and leave the shading to the cells, so the grid must be up to date before
 * they run.
 */
#include "game/coloring/VertexAOUtils.hpp"

#include "game/coloring/CellStore.hpp"
#include "game/coloring/PaintedShape.hpp"
#include "game/coloring/ShapeDescription.hpp"

#include <algorithm>
#include <cmath>

namespace vb {

namespace {

// --- Code tables ---

using detail::codeOf;

// Two factors with one code would share a slot in the read-back table, and one would be lost. The
// factors 1, 0.87, 0.82 and 0.63 give 255, 222, 209 and 161.
static_assert(codeOf(VertexAOUtils::kOneNeighbour) != codeOf(VertexAOUtils::kTwoNeighbours) &&
                  codeOf(VertexAOUtils::kTwoNeighbours) != codeOf(VertexAOUtils::kBothSides) &&
                  codeOf(VertexAOUtils::kOpen) != codeOf(VertexAOUtils::kOneNeighbour),
              "every shading factor needs its own code");

constexpr std::uint8_t kCodeOpen = codeOf(VertexAOUtils::kOpen);
constexpr std::uint8_t kCodeBothSides = codeOf(VertexAOUtils::kBothSides);
// By the number of occupied side and diagonal voxels when not both sides are.
constexpr std::uint8_t kCodeByCount[3] = {codeOf(VertexAOUtils::kOpen), codeOf(VertexAOUtils::kOneNeighbour),
                                          codeOf(VertexAOUtils::kTwoNeighbours)};

// A covered face cannot be seen, so it counts as open whatever surrounds it.
float factorFor(bool face, bool a, bool b, bool c) {
    return face ? VertexAOUtils::kOpen : VoxelLook::occlusion(a, b, c);
}

// Bit of each Pads offset in PaintedShape::neighbourhood, per vertex.
struct VertexBits {
    // Shift counts into the mask, not masks themselves.
    std::uint8_t face, a, b, c;
};
constexpr std::array<VertexBits, 24> makeVertexBits() {
    std::array<VertexBits, 24> out{};
    auto bit = [](glm::ivec3 o) {
        return static_cast<std::uint8_t>(PaintedShape::neighbourBit(o.x, o.y, o.z));
    };
    for (std::size_t i = 0; i < 24; ++i) {
        const auto& row = VertexAOUtils::Pads[i];
        out[i] = {bit(row[0]), bit(row[1]), bit(row[2]), bit(row[3])};
    }
    return out;
}
constexpr std::array<VertexBits, 24> kVertexBits = makeVertexBits();

// The six face voxels: a cube with all of them coloured is hidden and open.
constexpr std::uint32_t makeAllFaces() {
    // The four vertices of a face share its normal, so the 24 rows set just six different bits.
    std::uint32_t m = 0;
    for (const VertexBits& v : kVertexBits)
        m |= 1u << v.face;
    return m;
}
constexpr std::uint32_t kAllFaces = makeAllFaces();

} // namespace

// --- The cube mesh ---

glm::vec3 VertexAOUtils::cubeVertex(int i) {
    // Vertex 0 has n (0,0,1), s1 (1,0,0) and s2 (0,-1,0); their sum (1,-1,1) halved is its corner.
    // The index must be 0 to 23, as it is not checked.
    const auto& r = PadDirections[static_cast<std::size_t>(i)];
    return glm::vec3(r.n + r.s1 + r.s2) * 0.5f;
}

// --- Occlusion ---

int VertexAOUtils::isOccupied(const PaintedShape& grid, glm::vec3 pos) {
    // The range checks are written as negated comparisons so that NaN, which fails each
    // comparison, also returns 0.
    const glm::ivec3 size = grid.size();
    // Range first, so the truncation below never sees a value it cannot hold.
    // Anything above -1 truncates to 0 or more.
    if (!(pos.x > -1.f && pos.y > -1.f && pos.z > -1.f)) return 0;
    if (!(pos.x < float(size.x) && pos.y < float(size.y) && pos.z < float(size.z))) return 0;
    return grid.has(static_cast<int>(pos.x), static_cast<int>(pos.y), static_cast<int>(pos.z)) ? 1 : 0;
}

std::array<glm::vec4, 24> VertexAOUtils::GetAOVetexColorsByPosAndColor(const PaintedShape& grid,
                                                                       glm::vec3 pos, glm::vec4 color) {
    std::array<glm::vec4, 24> out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto& row = Pads[i];
        const bool face = isOccupied(grid, pos + glm::vec3(row[0]));
        float factor = kOpen;
        // With the face covered, the other three look-ups are skipped.
        if (!face)
            factor = factorFor(false, isOccupied(grid, pos + glm::vec3(row[1])),
                               isOccupied(grid, pos + glm::vec3(row[2])),
                               isOccupied(grid, pos + glm::vec3(row[3])));
        out[i] = glm::vec4(color.r, color.g, color.b, factor);
    }
    return out;
}

std::array<std::uint8_t, 24> VertexAOUtils::aoCodesAt(const PaintedShape& grid, glm::ivec3 pos) {
    const std::uint32_t m = grid.neighbourhood(pos);
    std::array<std::uint8_t, 24> out;
    if ((m & kAllFaces) == kAllFaces) { // inside a solid: the common case in big models
        out.fill(kCodeOpen);
        return out;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        const VertexBits& v = kVertexBits[i];
        if ((m >> v.face) & 1u) {
            out[i] = kCodeOpen;
            continue;
        }
        const unsigned a = (m >> v.a) & 1u, b = (m >> v.b) & 1u, c = (m >> v.c) & 1u;
        // Both sides are tested first, so the count never passes 2 and stays inside the table. One
        // side and the diagonal give index 2, code 209; both sides give 161 with or without the
        // diagonal.
        out[i] = (a & b) ? kCodeBothSides : kCodeByCount[a + b + c];
    }
    return out;
}

// --- Refreshing cells ---

void VertexAOUtils::updateAOAround(const CellStore& cells, const ShapeDescription& cell) {
    // Visits up to 3 × 3 × 2 = 18 positions. Those that are empty or outside the grid yield no
    // cube and are skipped, so a cell in layer 0 refreshes at most 9.
    const glm::ivec3 p = cell.grid();
    for (int x = p.x - 1; x <= p.x + 1; ++x)
        for (int z = p.z - 1; z <= p.z + 1; ++z)
            for (int y = p.y - 1; y <= p.y; ++y)
                if (const ShapeDescription c = cells.cubeAt({x, y, z})) c.UpdateAOColor();
}

void VertexAOUtils::updateAll(const CellStore& cells) {
    // Walks the grid, not the store, so cells that were never entered as cubes keep their codes.
    cells.paintedShape.forEachCube(
        [&](std::uint32_t index, glm::ivec3) { cells.cell(index).UpdateAOColor(); });
}

} // namespace vb
