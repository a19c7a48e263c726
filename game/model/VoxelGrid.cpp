#include "game/model/VoxelGrid.hpp"

#include "engine/core/Assert.hpp"

#include <algorithm>

namespace vb {

VoxelGrid::VoxelGrid() = default;

VoxelGrid::VoxelGrid(int sx, int sz, int sy, std::uint8_t fill) : sx_(sx), sz_(sz), sy_(sy) {
    VB_ASSERT(sx >= 0 && sz >= 0 && sy >= 0 && "a voxel grid cannot have a negative extent");
    cells_.assign(static_cast<std::size_t>(sx) * static_cast<std::size_t>(sz) * static_cast<std::size_t>(sy),
                  fill);
}

VoxelGrid::VoxelGrid(int sx, int sz, int sy, std::vector<std::uint8_t> cells)
    : sx_(sx), sz_(sz), sy_(sy), cells_(std::move(cells)) {
    VB_ASSERT(sx >= 0 && sz >= 0 && sy >= 0 && "a voxel grid cannot have a negative extent");
    VB_ASSERT(cells_.size() == static_cast<std::size_t>(sx) * static_cast<std::size_t>(sz) *
                                   static_cast<std::size_t>(sy) &&
              "the cells must fill the grid exactly: sx * sz * sy of them");
}

int VoxelGrid::countFilled() const {
    return static_cast<int>(cells_.size() -
                            static_cast<std::size_t>(std::count(cells_.begin(), cells_.end(), kEmpty)));
}

bool VoxelGrid::layerEmpty(int y) const {
    VB_ASSERT(y >= 0 && y < sy_ && "layer outside the grid");
    for (std::size_t column = 0; column < static_cast<std::size_t>(sx_) * static_cast<std::size_t>(sz_);
         ++column)
        if (cells_[column * static_cast<std::size_t>(sy_) + static_cast<std::size_t>(y)] != kEmpty)
            return false;
    return true;
}

} // namespace vb
