#pragma once
// PaintedShape: the grid of coloured cubes of the model being coloured, the
// cells by grid position. A cell is entered when it becomes a cube (at set-up
// for voxels coloured earlier, and on every colouring); occlusion reads it.
//
//   PaintedShape grid(shape.Size);            // extents [Size.x, Size.z, Size.y], all empty
//   grid.set(x, y, z, cell.index());          // the voxel (x, layer y, z) is now a cube
//   if (grid.has(x, y - 1, z)) ...            // false outside the grid or where no cube is
//
// Sparse: the box is cut into bricks of 8 x 8 x 8 positions, and a brick is
// only allocated once a cube is entered in it. A large hollow model fills a
// thin shell of its box, so the grid costs what its cubes touch, not what its
// box holds (a 4-byte slot per box position would be 54 MB for a 238^3 box).
// One cell index (its slot in the CellStore) per position. The grid does not
// own its cells; the CellStore that owns them clears the grid with them.

#include "game/model/ShapeSize.hpp"

#include <glm/vec3.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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
        return contains(x, y, z) ? get(x, y, z) : kEmpty;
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
    // by layer (y), and in a layer brick by brick (x, then z), x then z inside
    // a brick: walks only the bricks in use, in their memory order.
    template <class F> void forEachCube(F&& f) const {
        for (int by = 0; by < bricksY_; ++by)
            for (int y = by * kBrick; y < std::min(sy_, (by + 1) * kBrick); ++y)
                for (int bx = 0; bx < bricksX_; ++bx)
                    for (int bz = 0; bz < bricksZ_; ++bz) {
                        const Brick* b = bricks_[brickIndex(bx, by, bz)].get();
                        if (!b) continue;
                        const int x0 = bx * kBrick, z0 = bz * kBrick;
                        for (int x = x0; x < std::min(sx_, x0 + kBrick); ++x)
                            for (int z = z0; z < std::min(sz_, z0 + kBrick); ++z)
                                if (const std::uint32_t c = (*b)[slot(x, y, z)]; c != kEmpty)
                                    f(c, glm::ivec3(x, y, z));
                    }
    }

    // Bricks allocated, and the bytes the grid holds (bricks and their table):
    // what the memory follows.
    std::size_t bricksInUse() const { return bricksInUse_; }
    std::size_t bytes() const {
        return bricksInUse_ * sizeof(Brick) + bricks_.capacity() * sizeof(std::unique_ptr<Brick>);
    }

    // The side of a brick in positions.
    static constexpr int kBrick = 8;

private:
    static constexpr int kShift = 3;
    using Brick = std::array<std::uint32_t, kBrick * kBrick * kBrick>;

    std::size_t brickIndex(int bx, int by, int bz) const {
        return (static_cast<std::size_t>(bx) * static_cast<std::size_t>(bricksZ_) + static_cast<std::size_t>(bz)) *
                   static_cast<std::size_t>(bricksY_) +
               static_cast<std::size_t>(by);
    }
    static std::size_t slot(int x, int y, int z) {
        return static_cast<std::size_t>(((x & (kBrick - 1)) << (2 * kShift)) | ((z & (kBrick - 1)) << kShift) |
                                        (y & (kBrick - 1)));
    }
    // The value at a position inside the grid.
    std::uint32_t get(int x, int y, int z) const {
        const Brick* b = bricks_[brickIndex(x >> kShift, y >> kShift, z >> kShift)].get();
        return b ? (*b)[slot(x, y, z)] : kEmpty;
    }

    int sx_ = 0, sy_ = 0, sz_ = 0;
    int bricksX_ = 0, bricksY_ = 0, bricksZ_ = 0;
    std::vector<std::unique_ptr<Brick>> bricks_;
    std::size_t bricksInUse_ = 0;
};

} // namespace vb
