/*
 * Sizes, fills and queries the sparse grid. reset() has to set the extents and the brick table
 * before set() can store anything, since set() refuses positions outside the extents. set()
 * allocates a brick for its first cube, and neighbourhood() reads the cells back as a bit mask.
 */
#include "game/coloring/PaintedShape.hpp"

#include "engine/core/Log.hpp"

#include <algorithm>

namespace vb {

void PaintedShape::reset(const ShapeSize& size) {
    sx_ = std::max(size.x, 0);
    sy_ = std::max(size.y, 0);
    sz_ = std::max(size.z, 0);
    // Rounds up so that a partial edge still gets a brick: 17 positions give (17 + 7) / 8 = 3, 16
    // give 2 and 0 give 0.
    const auto bricks = [](int n) { return (n + kBrick - 1) / kBrick; };
    bricksX_ = bricks(sx_);
    bricksY_ = bricks(sy_);
    bricksZ_ = bricks(sz_);
    bricks_.clear();
    bricks_.resize(static_cast<std::size_t>(bricksX_) * static_cast<std::size_t>(bricksY_) *
                   static_cast<std::size_t>(bricksZ_));
    bricksInUse_ = 0;
}

void PaintedShape::clear() {
    sx_ = sy_ = sz_ = 0;
    bricksX_ = bricksY_ = bricksZ_ = 0;
    bricks_.clear();
    bricks_.shrink_to_fit();
    bricksInUse_ = 0;
}

bool PaintedShape::set(int x, int y, int z, std::uint32_t cell) {
    if (!contains(x, y, z)) {
        Log::error("painted shape: ({0}, {1}, {2}) is outside the grid of {3} x {4} x {5}", x, y, z, sx_, sy_,
                   sz_);
        return false;
    }
    std::unique_ptr<Brick>& b = bricks_[brickIndex(x >> kShift, y >> kShift, z >> kShift)];
    if (!b) {
        if (cell == kEmpty) return true; // nothing there to remove
        b = std::make_unique<Brick>();
        // make_unique leaves the slots at 0, which is a valid cell index, so they must be marked
        // empty first.
        b->fill(kEmpty);
        ++bricksInUse_;
    }
    (*b)[slot(x, y, z)] = cell;
    return true;
}

std::uint32_t PaintedShape::neighbourhood(glm::ivec3 p) const {
    std::uint32_t mask = 0;
    // One position of room on every side lets get() skip the bounds test that has() makes below.
    if (p.x >= 1 && p.y >= 1 && p.z >= 1 && p.x + 1 < sx_ && p.y + 1 < sy_ && p.z + 1 < sz_) {
        // Inside: no bounds to check.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz)
                for (int dy = -1; dy <= 1; ++dy)
                    if (get(p.x + dx, p.y + dy, p.z + dz) != kEmpty) mask |= 1u << neighbourBit(dx, dy, dz);
        return mask;
    }
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz)
                if (has(p.x + dx, p.y + dy, p.z + dz)) mask |= 1u << neighbourBit(dx, dy, dz);
    return mask;
}

} // namespace vb
