#pragma once
// ShapeType: the state of one colouring cell. A cell starts as a numbered TILE
// in the layer being coloured and becomes a coloured CUBE when the player
// colours it; nothing turns a cube back into a tile.

namespace vb {

enum class ShapeType : int {
    CUBE = 0, // coloured, shaded cube
    TILE = 1, // flat tile printed with the voxel's palette number
};

} // namespace vb
