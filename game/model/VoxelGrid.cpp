/*
 * Creates, unshares and scans the flat cell array behind a grid. A sized constructor gives the
 * grid its own array, copies of the grid then share it, and own gives a writer a private array
 * while others still hold the old one. The scans only read, so they leave the sharing as it is.
 */
#include "game/model/VoxelGrid.hpp"

#include "engine/core/Assert.hpp"

#include <algorithm>
#include <atomic>

namespace vb {

VoxelGrid::VoxelGrid() = default;

VoxelGrid::VoxelGrid(int sx, int sz, int sy, std::uint8_t fill) : sx_(sx), sz_(sz), sy_(sy) {
    VB_ASSERT(sx >= 0 && sz >= 0 && sy >= 0 && "a voxel grid cannot have a negative extent");
    cells_ = std::make_shared<std::vector<std::uint8_t>>(
        static_cast<std::size_t>(sx) * static_cast<std::size_t>(sz) * static_cast<std::size_t>(sy), fill);
}

VoxelGrid::VoxelGrid(int sx, int sz, int sy, std::vector<std::uint8_t> cells)
    : sx_(sx), sz_(sz), sy_(sy), cells_(std::make_shared<std::vector<std::uint8_t>>(std::move(cells))) {
    VB_ASSERT(sx >= 0 && sz >= 0 && sy >= 0 && "a voxel grid cannot have a negative extent");
    VB_ASSERT(cells_->size() == static_cast<std::size_t>(sx) * static_cast<std::size_t>(sz) *
                                   static_cast<std::size_t>(sy) &&
              "the cells must fill the grid exactly: sx * sz * sy of them");
}

std::vector<std::uint8_t>& VoxelGrid::own() {
    VB_ASSERT(cells_ && "a default grid has no cells to set");
    if (cells_.use_count() != 1) {
        // The other owners keep the old array unchanged. A span taken earlier from cells() does
        // not follow this grid to the new one.
        cells_ = std::make_shared<std::vector<std::uint8_t>>(*cells_);
    } else {
        // The last other owner (a writer thread's copy) let go with a release;
        // this makes its reads happen before the write that follows.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *cells_;
}

int VoxelGrid::countFilled() const {
    const std::span<const std::uint8_t> c = cells();
    // A default grid has an empty span and counts 0.
    return static_cast<int>(c.size() - static_cast<std::size_t>(std::count(c.begin(), c.end(), kEmpty)));
}

bool VoxelGrid::layerEmpty(int y) const {
    VB_ASSERT(y >= 0 && y < sy_ && "layer outside the grid");
    // A column's cells lie together, so layer y is every sy_-th cell from y on: with sx 2, sz 3
    // and sy 4, layer 3 is cells 3, 7, 11, 15, 19 and 23.
    for (std::size_t column = 0; column < static_cast<std::size_t>(sx_) * static_cast<std::size_t>(sz_);
         ++column)
        if ((*cells_)[column * static_cast<std::size_t>(sy_) + static_cast<std::size_t>(y)] != kEmpty)
            return false;
    return true;
}

} // namespace vb
