/*
 * Copies a voxel grid and its palette into a VoxelBox of the same size, leaving cells above the
 * chosen layers empty.
 */
#include "game/model/ModelBox.hpp"

#include <algorithm>

namespace vb {

static_assert(VoxelGrid::kEmpty == VoxelBox::kEmpty, "a model's empty cell is the box's");

VoxelBox modelBox(const VoxelGrid& grid, const std::vector<RGBAColor>& palette, int layers) {
    VoxelBox box;
    box.size = {grid.sizeX(), grid.sizeY(), grid.sizeZ()};
    for (const RGBAColor& c : palette)
        box.palette.push_back(glm::vec4(c.r, c.g, c.b, c.a) / 255.f);
    box.cells.assign(box.cellCount(), VoxelBox::kEmpty);
    // The default INT_MAX clamps to sizeY, so every layer is copied; -4 clamps to 0 and copies
    // none.
    const int top = std::clamp(layers, 0, grid.sizeY());
    for (int y = 0; y < top; ++y)
        for (int z = 0; z < grid.sizeZ(); ++z)
            for (int x = 0; x < grid.sizeX(); ++x)
                box.cells[box.index(x, y, z)] = grid.at(x, z, y);
    return box;
}

} // namespace vb
