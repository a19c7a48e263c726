#pragma once
// PaintedShape: the grid of coloured cubes of the model being coloured, the
// cells by grid position. A cell is entered when it becomes a cube (at set-up
// for voxels coloured earlier, and on every colouring); occlusion reads it.
//
//   PaintedShape grid(shape.Size);            // extents [Size.x, Size.z, Size.y], all empty
//   grid.set(x, y, z, cell.index());          // the voxel (x, layer y, z) is now a cube
//   if (grid.has(x, y - 1, z)) ...            // false outside the grid or where no cube is
//
// Stored flat in [x][z][y] order like the record's Points, one cell index
// (its slot in the CellStore) per position. The grid does not own its cells;
// the CellStore that owns them clears the grid with them.

#include "game/model/ShapeSize.hpp"

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vb {

class PaintedShape {
public:
    // What an empty position holds.
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

    PaintedShape() = default;
    // An empty grid with the model's extents (negative extents count as 0).
    explicit PaintedShape(const ShapeSize& size) { reset(size); }

    // A new empty grid with these extents; every cell is dropped.
    void reset(const ShapeSize& size);
    // Drops every cell and the extents.
    void clear();

    // Extents (x, y = number of layers, z).
    glm::ivec3 size() const { return {sx_, sy_, sz_}; }
    bool contains(int x, int y, int z) const {
        return x >= 0 && y >= 0 && z >= 0 && x < sx_ && y < sy_ && z < sz_;
    }

    // The index of the cube at grid position (x, layer y, z); kEmpty outside
    // the grid or where no cube is.
    std::uint32_t at(int x, int y, int z) const {
        return contains(x, y, z) ? cells_[index(x, y, z)] : kEmpty;
    }
    std::uint32_t at(glm::ivec3 p) const { return at(p.x, p.y, p.z); }
    bool has(int x, int y, int z) const { return at(x, y, z) != kEmpty; }
    bool has(glm::ivec3 p) const { return at(p) != kEmpty; }

    // Enters (or with kEmpty removes) a cube. A position outside the grid is
    // a logic fault: logged, nothing stored, false.
    bool set(int x, int y, int z, std::uint32_t cell);

    // Which of the 27 positions around p (p included) hold a cube, one bit per
    // position: bit neighbourBit(dx, dy, dz) for the offset (dx, dy, dz) in
    // -1..1. Outside the grid counts as empty. This is the only part of the grid
    // that a cube's occlusion depends on.
    std::uint32_t neighbourhood(glm::ivec3 p) const;
    static constexpr int neighbourBit(int dx, int dy, int dz) {
        return (dx + 1) * 9 + (dy + 1) * 3 + (dz + 1);
    }

    // Calls f(std::uint32_t cell, glm::ivec3 position) for every cube, layer
    // by layer (y, then x, then z): the order the controller builds cells in,
    // so a walk over a big model reads the cells in memory order.
    template <class F> void forEachCube(F&& f) const {
        for (int y = 0; y < sy_; ++y)
            for (int x = 0; x < sx_; ++x)
                for (int z = 0; z < sz_; ++z)
                    if (const std::uint32_t c = cells_[index(x, y, z)]; c != kEmpty)
                        f(c, glm::ivec3(x, y, z));
    }

private:
    std::size_t index(int x, int y, int z) const {
        return (static_cast<std::size_t>(x) * static_cast<std::size_t>(sz_) + static_cast<std::size_t>(z)) *
                   static_cast<std::size_t>(sy_) +
               static_cast<std::size_t>(y);
    }

    int sx_ = 0, sy_ = 0, sz_ = 0;
    std::vector<std::uint32_t> cells_;
};

} // namespace vb
