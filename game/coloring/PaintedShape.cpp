#include "game/coloring/PaintedShape.hpp"

#include "engine/core/Log.hpp"

#include <algorithm>

namespace vb {

void PaintedShape::reset(const ShapeSize& size) {
    sx_ = std::max(size.x, 0);
    sy_ = std::max(size.y, 0);
    sz_ = std::max(size.z, 0);
    cells_.assign(static_cast<std::size_t>(sx_) * static_cast<std::size_t>(sy_) *
                      static_cast<std::size_t>(sz_),
                  kEmpty);
}

void PaintedShape::clear() {
    sx_ = sy_ = sz_ = 0;
    cells_.clear();
    cells_.shrink_to_fit();
}

bool PaintedShape::set(int x, int y, int z, std::uint32_t cell) {
    if (!contains(x, y, z)) {
        Log::error("painted shape: ({0}, {1}, {2}) is outside the grid of {3} x {4} x {5}", x, y, z, sx_, sy_,
                   sz_);
        return false;
    }
    cells_[index(x, y, z)] = cell;
    return true;
}

std::uint32_t PaintedShape::neighbourhood(glm::ivec3 p) const {
    std::uint32_t mask = 0;
    const std::size_t strideX = static_cast<std::size_t>(sz_) * static_cast<std::size_t>(sy_);
    const std::size_t strideZ = static_cast<std::size_t>(sy_);
    if (p.x >= 1 && p.y >= 1 && p.z >= 1 && p.x + 1 < sx_ && p.y + 1 < sy_ && p.z + 1 < sz_) {
        // Inside: no bounds to check, 27 loads from three runs of three along y.
        const std::uint32_t* base = &cells_[index(p.x - 1, p.y - 1, p.z - 1)];
        for (int dx = 0; dx < 3; ++dx)
            for (int dz = 0; dz < 3; ++dz) {
                const std::uint32_t* run = base + dx * strideX + dz * strideZ;
                for (int dy = 0; dy < 3; ++dy)
                    if (run[dy] != kEmpty) mask |= 1u << (dx * 9 + dy * 3 + dz);
            }
        return mask;
    }
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz)
                if (has(p.x + dx, p.y + dy, p.z + dz)) mask |= 1u << neighbourBit(dx, dy, dz);
    return mask;
}

} // namespace vb
