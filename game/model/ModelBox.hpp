#pragma once
// modelBox: a model's voxel grid as the engine's VoxelBox, for the meshes of
// models that are only looked at (story dioramas, the turntable movie).
//
//   VoxelBox whole = modelBox(shape.Points, shape.Palette);
//   VoxelBox lower = modelBox(shape.Points, shape.Palette, 3);   // layers 0..2 only
//
// The grid's [x][z][y] cells go to the box cell for cell (palette numbers
// stay; VoxelGrid::kEmpty is VoxelBox::kEmpty), the palette as 0..1 colours.
// With `layers`, the box keeps the grid's full size and the cells of the
// layers from `layers` up are empty, so a model rising layer by layer keeps
// its place.

#include "engine/render/VoxelMesh.hpp"
#include "game/model/RGBAColor.hpp"
#include "game/model/VoxelGrid.hpp"

#include <climits>
#include <vector>

namespace vb {

VoxelBox modelBox(const VoxelGrid& grid, const std::vector<RGBAColor>& palette, int layers = INT_MAX);

} // namespace vb
