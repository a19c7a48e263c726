#pragma once
// ShapeSize: the extent of a model's voxel grid. y is the number of layers
// the player colours; the colouring set-up may lower it when the top layers
// are empty, and saves keep the lowered value. magnitude and sqrMagnitude
// travel with the record and are read by nothing.

namespace vb {

struct ShapeSize {
    int x = 0, y = 0, z = 0;
    float magnitude = 0, sqrMagnitude = 0;

    friend bool operator==(const ShapeSize&, const ShapeSize&) = default;
};

} // namespace vb
