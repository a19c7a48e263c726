#pragma once
// VoxelGrid: the voxel grid of a model record, `Points` indexed [x][z][y]
// (y = 0 is the bottom layer). kEmpty means no voxel; any other value is the
// voxel's 0-based palette number. Stored flat in exactly the order the JSON
// lists it (x, then z, then y), so reading and writing are straight walks.
//
// Copies share their cells until one of them is changed (set() copies them
// first when they are shared), so a copy of a large grid costs nothing: a
// save hands a copy to the store's writer thread, which only reads it.
//
//   VoxelGrid g(10, 10, 10);          // all empty
//   g.set(3, 0, 0, 2);                // palette number 2 at x=3, z=0, y=0
//   int voxels = g.countFilled();     // 1

#include "engine/core/Assert.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vb {

class VoxelGrid {
public:
    static constexpr std::uint8_t kEmpty = 255;

    VoxelGrid();
    // sx, sz, sy >= 0; every cell holds fill.
    VoxelGrid(int sx, int sz, int sy, std::uint8_t fill = kEmpty);
    // Takes cells in [x][z][y] order; cells.size() must be sx * sz * sy.
    VoxelGrid(int sx, int sz, int sy, std::vector<std::uint8_t> cells);

    int sizeX() const { return sx_; }
    int sizeZ() const { return sz_; }
    int sizeY() const { return sy_; }
    bool empty() const { return !cells_ || cells_->empty(); }

    // Coordinates must be inside the grid (asserted).
    std::uint8_t at(int x, int z, int y) const { return (*cells_)[index(x, z, y)]; }
    void set(int x, int z, int y, std::uint8_t v) {
        const std::size_t i = index(x, z, y);
        own()[i] = v;
    }

    // Every cell in [x][z][y] order.
    std::span<const std::uint8_t> cells() const {
        return cells_ ? std::span<const std::uint8_t>(*cells_) : std::span<const std::uint8_t>();
    }
    // Whether this grid and `other` share their cells (a copy not changed since).
    bool sharesCellsWith(const VoxelGrid& other) const { return cells_ && cells_ == other.cells_; }

    // How many cells hold a voxel (are not kEmpty).
    int countFilled() const;
    // Whether layer y has no voxel.
    bool layerEmpty(int y) const;

    friend bool operator==(const VoxelGrid& a, const VoxelGrid& b) {
        if (a.sx_ != b.sx_ || a.sz_ != b.sz_ || a.sy_ != b.sy_) return false;
        const std::span<const std::uint8_t> ca = a.cells(), cb = b.cells();
        return std::equal(ca.begin(), ca.end(), cb.begin(), cb.end());
    }

private:
    std::size_t index(int x, int z, int y) const {
        VB_ASSERT(x >= 0 && x < sx_ && z >= 0 && z < sz_ && y >= 0 && y < sy_ &&
                  "voxel coordinates outside the grid: check them against sizeX/sizeZ/sizeY");
        return (static_cast<std::size_t>(x) * static_cast<std::size_t>(sz_) + static_cast<std::size_t>(z)) *
                   static_cast<std::size_t>(sy_) +
               static_cast<std::size_t>(y);
    }

    // The cells, to change: copied first while another grid shares them.
    std::vector<std::uint8_t>& own();

    int sx_ = 0, sz_ = 0, sy_ = 0;
    // Never changed while shared: a grid that shares them copies before it writes.
    std::shared_ptr<std::vector<std::uint8_t>> cells_;
};

} // namespace vb
